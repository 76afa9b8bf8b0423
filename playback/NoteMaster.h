#pragma once

#include "platform/ofThread.h"

#include <list>

class NotePlayer;

// The note scheduler: one thread that owns every scheduled note, starts it when due, stops it
// after its duration and deletes it, so that all timed note output leaves from this thread.
// It wakes at least every 10 ms, when a note is due, and when a note is handed over.
//
// Threads: the scheduler thread runs every pass, and so every tick and stop of a note and
// their output. play is called by the note producers (the melody and drum player threads,
// inside appLock); getCount and stopAll by the main thread. The base mutex (the scheduler
// lock) guards `players` and is held for a whole pass, sends included. Lock order: appLock and
// the drum kit's mutex before it, a MIDI port's mutex after it. The scheduler thread never
// takes appLock.
class NoteMaster : public ofThread {
public:
    // Starts the thread at once.
    NoteMaster();
    // Stops and joins the thread, then deletes the notes left, sending nothing.
    ~NoteMaster() override;

    // Takes ownership of player and wakes the thread.
    void play(NotePlayer* player);
    // Scheduled notes, started or not.
    int getCount();
    // Sends the note-off of every note, started or not, deletes them all and asks the thread
    // to stop.
    void stopAll();

    // One pass at time now (ms since program start): ticks every note in hand-over order and
    // deletes the finished ones. Returns how long to sleep, 0..10 ms. Run by the scheduler
    // thread; a test may run passes itself while that thread is stopped.
    int runPass(long now);

    std::list<NotePlayer*> players;

protected:
    void threadedFunction() override;

private:
    void wake();
    void sleepUnlessWoken(int ms);
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();

    // Counts hand-overs since the thread last looked (an eventfd: it needs no lock and
    // survives a fork, unlike a condition variable with a waiter).
    int wakeFd = -1;
    bool runningAtFork = false;
};

// The one scheduler of the process, running from static initialisation.
extern NoteMaster master;
