#include "ofThread.h"

#include <iostream>
#include <unistd.h>

ofThread::~ofThread() {
    if (thread.joinable()) {
        stopThread();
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
    threadRunning = true;
    threadEnded = false;
    ownerProcess = getpid();
    thread = std::thread(&ofThread::run, this);
}

void ofThread::run() {
    if (verbose)
        std::cout << getThreadName() << " started" << std::endl;
    threadedFunction();
    threadRunning = false;
    threadEnded = true;
}

void ofThread::stopThread() {
    threadRunning = false;
}

void ofThread::waitForThread(bool stop) {
    if (stop)
        stopThread();
    if (!thread.joinable() || isCurrentThread())
        return;
    // A child made by fork has only the forking thread; joining the others would never end.
    if (!startedInThisProcess()) {
        thread.detach();
        return;
    }
    thread.join();
}

bool ofThread::startedInThisProcess() const {
    return ownerProcess == getpid();
}

bool ofThread::lock() {
    if (blocking) {
        mutex.lock();
        return true;
    }
    return mutex.tryLock();
}

void ofThread::unlock() {
    mutex.unlock();
}
