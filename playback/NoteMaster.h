#pragma once

#include "platform/ofThread.h"

#include <cstdint>
#include <list>
#include <vector>

class NotePlayer;

// The note scheduler: one thread that owns every scheduled note, starts it when due, stops it
// after its duration and deletes it, so that all timed note output leaves from this thread.
// It sleeps until the earliest due note (at least every 10 ms), woken early by a hand-over of
// a note due sooner.
//
// Threads: the scheduler thread (realtime where the system allows it) runs every pass, and so
// every tick and stop of a note and their output. play is called by the note producers (the melody
// and drum player threads, inside appLock); getCount and stopAll by the main thread. Locks: the
// base mutex (the list lock) guards `players`, `plannedWake` and `handedOverDuringPass`, and is
// held only to look at or change the list, never while a note is sent, so a producer never waits on
// an output. `passLock` is held by a pass from the moment it picks the due notes until it has put
// the list right again, and by stopAll, so the notes a pass is sending are never stopped or
// deleted under it. Order: passLock, then the list lock, then a MIDI port's mutex; appLock and
// the drum kit's mutex come before the list lock. The scheduler thread never takes appLock.
class NoteMaster : public ofThread {
public:
    // Starts the thread at once.
    NoteMaster();
    // Stops and joins the thread, then deletes the notes left, sending nothing.
    ~NoteMaster() override;

    // Takes ownership of player and wakes the thread when the note is due before it would
    // wake anyway.
    void play(NotePlayer* player);
    // Scheduled notes, started or not.
    int getCount();
    // Sends the note-off of every note, started or not, deletes them all and asks the thread
    // to stop.
    void stopAll();

    // One pass at time now (microseconds since program start): starts and stops the due notes
    // in hand-over order and deletes the finished ones. Returns the microseconds until the
    // next note is due, at most 10 ms. Run by the scheduler thread; a test may run passes
    // itself while that thread is stopped.
    int64_t runPass(int64_t now);

    std::list<NotePlayer*> players GUARDED_BY(mutex);

protected:
    void threadedFunction() override;

private:
    static constexpr int64_t longestSleep = 10000;

    // Take both locks before a fork and let them go after it, which the analysis cannot follow.
    static void beforeFork() NO_THREAD_SAFETY_ANALYSIS;
    static void afterForkInParent() NO_THREAD_SAFETY_ANALYSIS;
    static void afterForkInChild() NO_THREAD_SAFETY_ANALYSIS;

    Mutex passLock;
    // When the thread looks at the list next (microseconds); 0 while a pass runs.
    int64_t plannedWake GUARDED_BY(mutex) = 0;
    // The earliest event of the notes handed over while a pass runs, which the pass takes
    // into its next wake-up.
    int64_t handedOverDuringPass GUARDED_BY(mutex) = INT64_MAX;
    // The scheduler thread's own: the notes due in the current pass.
    std::vector<std::list<NotePlayer*>::iterator> due GUARDED_BY(passLock);
    bool runningAtFork = false;
};

// The one scheduler of the process, running from static initialisation.
extern NoteMaster master;
