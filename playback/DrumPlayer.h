#pragma once

#include "platform/ofThread.h"

#include <mutex>

class DrumKit;
class Envelope;
class testApp;

// The drum player thread: polls the drum cycle 128 times per beat period, handing the drum
// kit the phase of the beat, the envelope level, the drum timing offset and the period. The
// kit catches up on slots a late pass missed.
//
// Threads: constructed, started and destroyed on the main thread; the pass runs on the
// player thread and does its work under *lock (appLock), the envelope read inside it.
// *period and *paused belong to the application and are read afresh, without a lock, in
// every pass.
class DrumPlayer : public ofThread {
public:
    DrumPlayer(DrumKit* drumKit, Envelope* envelope, std::recursive_mutex* lock, testApp* app,
               int* period, bool* paused);
    // Stops and joins the thread.
    ~DrumPlayer() override;

    DrumKit* drumKit;
    Envelope* envelope;
    std::recursive_mutex* lock;
    testApp* app;
    int* period; // beat period, ms
    bool* paused;

protected:
    void threadedFunction() override;

private:
    // One pass without its wait; returns the ms left of the drum step.
    int runPass();
};
