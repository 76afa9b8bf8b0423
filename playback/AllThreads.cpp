/*
 * Defines the registry's lists and its operations, each holding mutx for its whole body. cleanUp
 * moves the ended owned threads out under the lock and deletes them after releasing it.
 */
#include "AllThreads.h"

#include <algorithm>
#include <iostream>

Poco::FastMutex AllThreads::mutx;
std::list<ofThread*> AllThreads::threads;
std::list<ofThread*> AllThreads::stopped;
std::set<ofThread*> AllThreads::owned;

void AllThreads::addThread(ofThread* thread, bool isOwned) {
    // A null thread is ignored without locking.
    if (!thread)
        return;
    Poco::FastMutex::ScopedLock lock(mutx);
    threads.push_back(thread);
    if (isOwned)
        owned.insert(thread);
}

void AllThreads::removeThread(ofThread* thread) {
    Poco::FastMutex::ScopedLock lock(mutx);
    threads.remove(thread);
    // A thread that removes itself twice still goes onto stopped once, so it is deleted once.
    if (owned.count(thread) && std::find(stopped.begin(), stopped.end(), thread) == stopped.end())
        stopped.push_back(thread);
}

void AllThreads::stopAll() {
    Poco::FastMutex::ScopedLock lock(mutx);
    for (ofThread* thread : threads)
        thread->stopThread();
}

bool AllThreads::anyRunning() {
    Poco::FastMutex::ScopedLock lock(mutx);
    return std::any_of(threads.begin(), threads.end(),
                       [](ofThread* thread) { return !thread->hasEnded(); });
}

void AllThreads::dump() {
    Poco::FastMutex::ScopedLock lock(mutx);
    for (ofThread* thread : threads)
        std::cout << thread->getThreadName() << ' ';
    std::cout << std::flush;
}

void AllThreads::cleanUp() {
    std::list<ofThread*> ended;
    {
        Poco::FastMutex::ScopedLock lock(mutx);
        ended.swap(stopped);
        for (ofThread* thread : ended)
            owned.erase(thread);
    }
    // Outside the lock: a destructor joins its thread, which may still be on its way out
    // of removeThread or call into the registry itself.
    for (ofThread* thread : ended)
        delete thread;
}
