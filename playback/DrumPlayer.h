#pragma once

#include "platform/ofThread.h"

#include <atomic>
#include <mutex>

class DrumKit;
class DrumTiming;
class Envelope;

// The drum player thread: polls the drum cycle 128 times per beat period, handing the drum
// kit the phase of the beat, the envelope level, the drum timing offset and the period. The
// kit catches up on slots a late pass missed.
//
// Threads: constructed, started and destroyed on the main thread; the pass runs on the
// player thread and does its work under *lock (appLock), the envelope read inside it.
// *period and *paused belong to the application; they are atomic and read afresh in every
// pass. The polls keep to a grid of absolute deadlines, like the melody player's, at least
// 1 ms apart. Destroying the player wakes it from its sleep at once.
class DrumPlayer : public ofThread {
public:
    DrumPlayer(DrumKit* drumKit, Envelope* envelope, std::recursive_mutex* lock, DrumTiming* app,
               std::atomic<int>* period, std::atomic<bool>* paused);
    // Stops and joins the thread.
    ~DrumPlayer() override;

    DrumKit* drumKit;
    Envelope* envelope;
    std::recursive_mutex* lock;
    DrumTiming* app;
    std::atomic<int>* period; // beat period, ms
    std::atomic<bool>* paused;

    // One pass without its wait, with the beat period read for it: the player thread's, or a
    // test's while the thread is not started. The first pass after a pause (or a pass without
    // a beat period) moves the kit to the current slot without firing the slots passed.
    void runPass(int beat);

protected:
    void threadedFunction() override;

private:
    // Whether the last pass fired nothing for a pause or a missing beat period; player
    // thread only.
    bool stalled = false;
};
