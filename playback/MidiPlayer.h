#pragma once

#include "PassPacer.h"
#include "platform/Mutex.h"
#include "platform/ofThread.h"

#include <atomic>
#include <cstdint>

class Analyzer;
class Controller;
class Envelope;
class Melody;

// The melody player thread: once per tick it steps every melody of the analyser's list (or
// only the solo melody) with a default channel, the envelope factor, the tick and the beat
// position's weight. It only makes scheduled notes; the scheduler sends them.
//
// The passes keep to a grid of absolute deadlines one tick apart (the tick read afresh for
// every pass), so the melodies do not drift from the clock or from the drums. A pass that
// starts late first plays, in order and once each, the grid points it missed that fell less
// than catchUp before it, then its own: a busy machine delays notes but loses none. Their
// notes are handed to the scheduler with no delay of their own, and a note's delay counts
// from its hand-over, so they start at once. A stall never moves the grid: the points it let
// pass catchUp or more before the pass are not played late; the pass counts their steps
// without a sound, so every melody goes on where the elapsed ticks put it, in step with the
// drums' beat, and a stall brings no more than catchUp's worth of points at once.
//
// Threads: constructed, started and destroyed on the main thread; the pass runs on the
// player thread, realtime where the system allows it. The melodies and the controller's solo are
// read and stepped under *lock (appLock); the envelope is read before taking it. *period, *tick and
// *paused belong to the application; they are atomic and read afresh in every pass. Destroying the
// player wakes it from its sleep at once.
class MidiPlayer : public ofThread {
public:
    MidiPlayer(Analyzer* analyzer, Envelope* envelope, Controller* controller, RecursiveMutex* lock,
               std::atomic<int>* period, std::atomic<int>* tick, std::atomic<bool>* paused);
    // Stops and joins the thread, then prints the mean pass length in ms.
    ~MidiPlayer() override;

    // The default channel number of the melody at list position index: MIDI channels 2..16
    // and 1 in turn on port 0, never the drum channel 10.
    static int defaultChannel(int index);
    // The metric weight 1..4 of time (ms) within the beat: of its 64 positions the multiples
    // of 8 weigh 4, other multiples of 4 weigh 3, other even ones 2, odd ones 1. A period
    // below 1 ms counts as 1 ms.
    static int getSynchLevel(long time, int beatPeriod);

    Analyzer* analyzer;
    Envelope* envelope;
    Controller* controller;
    RecursiveMutex* lock;
    std::atomic<int>* period; // beat period, ms
    std::atomic<int>* tick;   // ms
    std::atomic<bool>* paused;
    int startTime;                 // ms since program start at construction
    std::atomic<int> loopCount{1}; // read by tests while the player runs
    // Grid points that stalls let pass, stepped without a sound, and grid points a late pass
    // played late; read by tests.
    std::atomic<uint64_t> skippedPoints{0};
    std::atomic<uint64_t> caughtUpPoints{0};

    // A late pass still plays the grid points it missed less than this long ago.
    static constexpr uint64_t catchUp = timingCatchUp;

protected:
    void threadedFunction() override;

private:
    // The grid points before a pass that went by without one, the step between them and the
    // point the pass stands for (microseconds), one step after the last of them.
    struct MissedPoints {
        PassPacer::Missed missed;
        uint64_t step = 0;
        uint64_t passPoint = 0;
        // The point k steps before the pass's own.
        uint64_t before(uint64_t k) const { return passPoint - k * step; }
    };
    // Silent steps counted at most; a longer stall (a suspended machine) is not caught up.
    static constexpr uint64_t mostCounted = 1000;

    // One pass without its wait.
    void runPass(int tickMs, const MissedPoints& points);
    // The steps of the points missed long ago, each weighed by its own moment, that sound
    // nothing.
    void countSilentSteps(const MissedPoints& points, int beat);
    static void countStep(Melody* m, int synchLevel);
    void stepMelodies(float envelopeValue, int tickMs, int synchLevel);
};
