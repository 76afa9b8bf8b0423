/*
 * Runs a subclass's threadedFunction on a std::thread and lets other threads stop it, wait for it,
 * or give up on it. The owner and the worker share the atomic flags threadRunning and threadEnded
 * and a wake signal: stopThread clears the flag and raises the signal, so a worker asleep in
 * sleepUntilMicros sees the stop at once. The process id recorded by startThread decides between
 * joining and detaching, since a forked child has no worker to join. When waitForThreadWithin
 * gives up on a worker, it stores the process id in a static so that anyLetGo can report it.
 */
#include "ofThread.h"

#include "ofClock.h"

#include <chrono>
#include <iostream>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

ofThread::~ofThread() {
    if (thread.joinable()) {
        stopThread();
        // Joining from the worker itself, or in a forked child, could never finish, so the thread
        // is detached there.
        if (isCurrentThread() || !startedInThisProcess())
            thread.detach();
        else
            thread.join();
    }
}

void ofThread::startThread(bool blockingLock, bool verboseLog) {
    if (thread.joinable()) {
        if (verboseLog)
            std::cout << getThreadName() << " already running" << std::endl;
        return;
    }
    blocking = blockingLock;
    verbose = verboseLog;
    // Set before the worker exists, so isThreadRunning is already true when startThread returns
    // and the body never sees a stale false.
    threadRunning = true;
    threadEnded = false;
    ownerProcess = getpid();
    thread = std::thread(&ofThread::run, this);
}

void ofThread::run() {
    // Linux allows thread names of at most 15 characters, and a longer one makes the call fail.
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    if (verbose)
        std::cout << getThreadName() << " started" << std::endl;
    threadedFunction();
    threadRunning = false;
    threadEnded = true;
}

void ofThread::stopThread() {
    threadRunning = false;
    wakeSignal.raise();
}

bool ofThread::sleepUntilMicros(uint64_t deadline) {
    while (isThreadRunning()) {
        // A wake before the deadline, with the thread still running, goes round again; so the
        // result is true only when the deadline passed and no stop came.
        if (!ofSleepUntilMicros(deadline, &wakeSignal) || ofGetElapsedTimeMicros() >= deadline)
            return isThreadRunning();
    }
    return false;
}

bool ofThread::waitUntilMicros(uint64_t deadline) {
    return ofWaitUntilMicros(deadline, &wakeSignal);
}

bool ofThread::sleepUntilMicrosOrWake(uint64_t deadline) {
    return ofSleepUntilMicros(deadline, &wakeSignal);
}

void ofThread::wakeOnTime() {
    // The least slack the kernel takes: 1 ns.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

void ofThread::runRealtime() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void ofThread::waitForThread(bool stop) {
    if (stop)
        stopThread();
    // A join from the worker itself would deadlock, so there only the flag is cleared.
    if (!thread.joinable() || isCurrentThread())
        return;
    // A child made by fork has only the forking thread; joining the others would never end.
    if (!startedInThisProcess()) {
        thread.detach();
        return;
    }
    thread.join();
}

namespace {
// Holds a process id rather than a flag, so a child forked afterwards does not inherit the answer.
std::atomic<int> letGoInProcess{0};
} // namespace

bool ofThread::waitForThreadWithin(int ms) {
    stopThread();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Polls every 5 ms; for ms = 100 that is about 20 checks.
    while (thread.joinable() && !hasEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An ended body makes the join return at once.
    if (!thread.joinable() || hasEnded() || isCurrentThread() || !startedInThisProcess()) {
        waitForThread(false);
        return true;
    }
    thread.detach();
    letGoInProcess = getpid();
    return false;
}

bool ofThread::anyLetGo() {
    return letGoInProcess.load() == getpid();
}

bool ofThread::startedInThisProcess() const {
    return ownerProcess == getpid();
}

// Taken on one path and tried on the other, which the analysis cannot follow.
bool ofThread::lock() NO_THREAD_SAFETY_ANALYSIS {
    if (blocking) {
        mutex.lock();
        return true;
    }
    return mutex.try_lock();
}

void ofThread::unlock() {
    mutex.unlock();
}
