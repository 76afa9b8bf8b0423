#pragma once

#include "platform/Mutex.h"
#include "platform/ThreadSafety.h"

#include <string>
#include <vector>

class Melody;
class ofThread;

// One slot of the drum cycle: the melodies that strike in it (not owned). A melody with k hits
// per cycle is listed in k slots.
using DrumEvent = std::vector<Melody*>;

// The 128-slot drum cycle spread over the beat period, and the static drum tables.
//
// Threads: the tables are filled at start-up before the drum player starts and only read
// afterwards. tick and skipTo run on the drum player thread under appLock; tick takes `mutex`
// around each slot it fires. The other operations may run on any thread; each takes `mutex` once
// for its whole change of the slots and of the melody's drum state (never twice: the private
// helpers expect it held). Other threads read a melody's drum state under appLock, so a caller that
// may give a melody its drum state holds appLock too. `position` is written by tick and skipTo
// only and read by others under appLock. Lock order: appLock, then `mutex`, then the scheduler's
// lock (a hit handed to the scheduler), then a MIDI port's mutex. `player` is guarded by `mutex`:
// every change of the slots wakes it, since it sleeps until the next slot that holds a hit.
class DrumKit {
public:
    static const int maxDrumTypes = 57;
    static const int numSlots = 128;
    // More hits than slots would list a melody twice in one slot.
    static const int maxHits = numSlots;

    // The drum types, each a General MIDI percussion note, in configured order.
    static inline int drumTypes[maxDrumTypes] = {};
    static inline int numDrumTypes = 0;
    // The notes drum-mode melodies play, looked up by scale step.
    static inline int drumMelos[maxDrumTypes] = {};
    static inline int numDrumMelos = 0;

    DrumKit() = default;
    virtual ~DrumKit();
    DrumKit(const DrumKit&) = delete;
    DrumKit& operator=(const DrumKit&) = delete;

    // Fires one slot: each of its melodies strikes once, in list order.
    virtual void drum(DrumEvent& slot, float volume, float offset, float duration);

    // The drum types and the drum-mode note map from lists of note numbers separated by commas
    // or blanks. Prints the values and the count; at most maxDrumTypes are kept, the rest are
    // printed as ignored.
    static void initDrums(const std::string& text) { initTypes(text, drumTypes, numDrumTypes); }
    static void initMelos(const std::string& text) { initTypes(text, drumMelos, numDrumMelos); }
    static void initTypes(const std::string& text, int* table, int& count);
    // The drum type at index, counted round the table (also from below); 0 when there are none.
    static int getDrumType(int index);

    // Fires every slot after the last one fired up to the slot of phase (0 <= phase < 1 of
    // the beat period), so a late call catches up. volume: the envelope level * 127; offset:
    // the drum timing offset (ms); period: the beat period (ms), of which a hit lasts 90%.
    void tick(float phase, float volume, float offset, float period);
    // Moves the position to the slot of phase without firing the slots passed, as after a
    // pause. Called like tick.
    void skipTo(float phase);
    // The slot of phase; only the part of phase within one beat counts.
    static int slotOf(float phase);
    // The slot of the moment ms into a beat of period ms, as the phase float(ms) / period
    // gives it.
    static int slotAt(long ms, int period);
    // The first ms of the beat (0..period) whose slot is slot or a later one: the time the slot
    // fires. period when no ms of the beat falls in it or after it (a beat below 128 ms).
    static long slotStartMs(int slot, int period);
    // The first slot after slot, round the cycle up to slot itself, that holds a melody; -1
    // when none does.
    int nextHit(int slot);

    // The thread to wake when the slots change (the drum player), or null; wakePlayer wakes it
    // also for a new beat period or a restarted beat, which move the times of the slots.
    void setPlayer(ofThread* thread);
    // Forgets the thread if it is the one set.
    void dropPlayer(ofThread* thread);
    void wakePlayer();

    // Gives the melody a drum state when it has none.
    static void mustHaveDrum(Melody* m);
    // Lists the melody in the slots of its hits: within 16 slots from the slot of its centre's
    // x; step 16 / hits, at least 1.
    void insert(Melody* m);
    // Takes the melody out of every slot.
    void remove(Melody* m);
    // One hit per cycle more (at most maxHits) or less.
    void incMelody(Melody* m);
    void decMelody(Melody* m);
    // Lists the melody again after its hits or drum type were set.
    void assignDrum(Melody* m);
    // The next drum type.
    void changeDrum(Melody* m);
    // One more or one fewer sounding hit of every run of 8; return the new count.
    int plusDrum(Melody* m);
    int minusDrum(Melody* m);
    // Empties all slots; the position stays.
    void clear();

    // The slot fired last, 0..127.
    int position = 0;
    Mutex mutex;
    DrumEvent slots[numSlots] GUARDED_BY(mutex);

private:
    ofThread* player GUARDED_BY(mutex) = nullptr;

    // The same with `mutex` held.
    void insertLocked(Melody* m) REQUIRES(mutex);
    void removeLocked(Melody* m) REQUIRES(mutex);
    void wakePlayerLocked() REQUIRES(mutex);
    int changeMaxHit(Melody* m, int delta);
};
