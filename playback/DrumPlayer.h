#pragma once

#include "PassPacer.h"
#include "platform/Mutex.h"
#include "platform/ofThread.h"

#include <atomic>
#include <cstdint>

class DrumKit;
class DrumTiming;
class Envelope;

// The drum player thread: sleeps until the next slot of the drum cycle that holds a hit and
// fires it then, handing the drum kit the slot's phase of the beat, the envelope level, the
// drum timing offset and the period. The slots' times are those of the beat the envelope
// keeps, so the hits keep its phase; with no hit in the cycle the player sleeps until woken.
// The kit wakes it whenever its slots change, and the application when the beat period
// changes or the beat restarts, so that it plans its next wake-up anew.
//
// Threads: constructed, started and destroyed on the main thread; the pass runs on the
// player thread (realtime where the system allows it) and does its work on the kit under *lock
// (appLock), the envelope level read inside it; the plan of the next wake-up reads the envelope's
// beat and the kit's slots under their own mutexes. *period and *paused belong to the application;
// they are atomic and read afresh in every pass. Destroying the player wakes it from its sleep at
// once.
class DrumPlayer : public ofThread {
public:
    // Registers with the kit as the thread its changes wake.
    DrumPlayer(DrumKit* drumKit, Envelope* envelope, RecursiveMutex* lock, DrumTiming* app,
               std::atomic<int>* period, std::atomic<bool>* paused);
    // Stops and joins the thread.
    ~DrumPlayer() override;

    // What runPass returns when no slot holds a hit.
    static constexpr uint64_t noHit = UINT64_MAX;

    DrumKit* drumKit;
    Envelope* envelope;
    RecursiveMutex* lock;
    DrumTiming* app;
    std::atomic<int>* period; // beat period, ms
    std::atomic<bool>* paused;

    // A late pass still fires the hits whose time passed less than this long ago.
    static constexpr uint64_t catchUp = timingCatchUp;

    // One pass at the present moment with the beat period read for it: the player thread's,
    // or a test's while the thread is not started. Once the time planned by the previous pass
    // has come (with the same beat period) it fires the planned slot and every slot after it
    // up to the present one, in order, each once, leaving out those that began catchUp or
    // more ago: a pass woken late loses no hit, while the slots a stall or a pause let go by
    // are passed over, never fired late all at once. A pass before the planned time (woken by
    // a change) fires nothing. Returns when the next slot that holds a hit is due, in
    // microseconds of the program clock, or noHit (also without a beat period: there is no
    // phase to fire at).
    uint64_t runPass(int beat);

protected:
    void threadedFunction() override;

private:
    // How long the player sleeps with no hit in the cycle before it looks again, unless
    // woken first; microseconds.
    static constexpr uint64_t idleSleep = 3600ULL * 1000 * 1000;

    // The next pass the last one planned; player thread only.
    struct Plan {
        uint64_t atMicros = noHit; // when its slot begins
        int beat = 0;              // the beat period it was planned with
    };
    Plan plan;

    // Plans the pass of the first slot after the moment nowMs (inCycle ms into its beat) that
    // holds a hit; returns its time or noHit.
    uint64_t planNext(int beat, uint64_t nowMs, long inCycle);
};
