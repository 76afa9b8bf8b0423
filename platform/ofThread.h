#pragma once

#include "Mutex.h"
#include "ThreadSafety.h"
#include "ofWakeSignal.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// A worker thread with a running flag and a (non-recursive) mutex.
//
// Threads: startThread, stopThread, waitForThread and isThreadRunning may be called from any
// thread; threadedFunction runs on the worker and should return soon after isThreadRunning()
// turns false. stopThread clears the flag and wakes a worker asleep in sleepUntilMicros, so a
// stop never waits out a sleep; waitForThread joins. Every subclass stops and
// joins in its own destructor, before its members go; the base destructor only guards against
// a thread left running.
class ofThread {
public:
    ofThread() = default;
    virtual ~ofThread();
    ofThread(const ofThread&) = delete;
    ofThread& operator=(const ofThread&) = delete;

    // blocking: lock() waits for the mutex rather than giving up when it is taken.
    void startThread(bool blocking = true, bool verbose = false);
    void stopThread();
    // Joins the worker (after clearing the flag when stop is true). Called from the worker
    // itself it only clears the flag. In a forked child the worker does not exist and is
    // let go instead.
    void waitForThread(bool stop = true);
    // Stops the worker and joins it when it ends within ms; otherwise lets it go on alone
    // (false). Only for a process on its way out: the worker may still use its object and
    // what static objects hold, so the process then ends without destroying them (anyLetGo).
    bool waitForThreadWithin(int ms);
    // A worker of this process was let go.
    static bool anyLetGo();
    bool isThreadRunning() const { return threadRunning.load(); }
    // The body has returned (a thread asked to stop may still be finishing its last pass).
    bool hasEnded() const { return threadEnded.load(); }
    bool isCurrentThread() const { return std::this_thread::get_id() == thread.get_id(); }

    // The mutex; a thread started without blocking may fail to get it (false).
    bool lock() TRY_ACQUIRE(true, mutex);
    void unlock() RELEASE(mutex);

    // Wakes the worker from sleepUntilMicros to look again.
    void wake() { wakeSignal.raise(); }

    // The name also names the system thread (its first 15 characters), so that top -H and a
    // debugger show which thread is busy. Set it before startThread.
    std::string getThreadName() const { return threadName; }
    void setThreadName(const std::string& name) { threadName = name; }

protected:
    virtual void threadedFunction() {}

    // On the worker: sleeps until the program clock reads deadline (microseconds), or the
    // thread is stopped; true when the deadline was reached. wake() only makes it look again.
    bool sleepUntilMicros(uint64_t deadline);
    // On the worker: one wait until deadline or the next wake(), which never moves a clock
    // moved by hand; true when woken.
    bool waitUntilMicros(uint64_t deadline);
    // On the worker: one sleep until deadline or the next wake(); a clock moved by hand moves
    // to deadline as in sleepUntilMicros unless the wake came first. True when woken.
    bool sleepUntilMicrosOrWake(uint64_t deadline);
    // On the worker: timer expiries of this thread are not put off to save power, so that a
    // sleep ends within microseconds of its deadline.
    static void wakeOnTime();
    // On the worker: realtime scheduling (first in, first out) at the lowest realtime
    // priority, ahead of every ordinary thread and below JACK's and the MIDI drain's, where the
    // system allows it; else the thread runs on at ordinary priority, quietly.
    static void runRealtime();

    Mutex mutex;
    bool blocking = true;
    bool verbose = false;

private:
    void run();

    bool startedInThisProcess() const;

    ofWakeSignal wakeSignal;
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> threadEnded{false};
    std::thread thread;
    int ownerProcess = 0;
    std::string threadName = "thread";
};
