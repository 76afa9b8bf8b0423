#include "NoteMaster.h"

#include "NotePlayer.h"
#include "platform/ofClock.h"

#include <algorithm>
#include <pthread.h>

namespace {
NoteMaster* forkGuarded = nullptr;
} // namespace

// Its thread starts during static initialisation; it reaches no other unit's global before
// the first note is handed over.
NoteMaster master;

NoteMaster::NoteMaster() {
    // A forked child (the tests run code in one) has no scheduler thread: the thread is
    // stopped across the fork, so the child neither inherits a lock held by it nor sees a
    // thread that does not exist there; the parent's thread then starts again.
    if (!forkGuarded) {
        forkGuarded = this;
        pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
    }
    setThreadName("NoteMaster");
    startThread(true, false);
}

NoteMaster::~NoteMaster() {
    waitForThread(true);
    if (forkGuarded == this)
        forkGuarded = nullptr;
    for (NotePlayer* player : players)
        delete player;
    players.clear();
}

void NoteMaster::beforeFork() {
    NoteMaster* scheduler = forkGuarded;
    if (!scheduler || scheduler->isCurrentThread())
        return;
    scheduler->runningAtFork = scheduler->isThreadRunning();
    scheduler->waitForThread(true);
    scheduler->passLock.lock();
    scheduler->mutex.lock();
}

void NoteMaster::afterForkInParent() {
    NoteMaster* scheduler = forkGuarded;
    if (!scheduler || scheduler->isCurrentThread())
        return;
    scheduler->mutex.unlock();
    scheduler->passLock.unlock();
    if (scheduler->runningAtFork)
        scheduler->startThread(true, false);
}

void NoteMaster::afterForkInChild() {
    NoteMaster* scheduler = forkGuarded;
    if (scheduler && !scheduler->isCurrentThread()) {
        scheduler->mutex.unlock();
        scheduler->passLock.unlock();
    }
}

void NoteMaster::play(NotePlayer* player) {
    bool sooner;
    {
        MutexLock<Mutex> lock(mutex);
        players.push_back(player);
        int64_t due = player->nextEventTime();
        sooner = due < plannedWake;
        if (plannedWake == 0)
            handedOverDuringPass = std::min(handedOverDuringPass, due);
    }
    if (sooner)
        wake();
}

int NoteMaster::getCount() {
    MutexLock<Mutex> lock(mutex);
    return static_cast<int>(players.size());
}

void NoteMaster::stopAll() {
    {
        MutexLock<Mutex> pass(passLock);
        MutexLock<Mutex> lock(mutex);
        for (NotePlayer* player : players) {
            player->stop();
            delete player;
        }
        players.clear();
    }
    stopThread();
}

int64_t NoteMaster::runPass(int64_t now) {
    MutexLock<Mutex> pass(passLock);
    due.clear();
    int64_t next = now + longestSleep;
    // The list's end marks a note that has ended; it stays the same for the list's life.
    std::list<NotePlayer*>::iterator ended;
    {
        // One walk: the due notes are picked, the others only say when they are due.
        MutexLock<Mutex> lock(mutex);
        plannedWake = 0;
        handedOverDuringPass = INT64_MAX;
        ended = players.end();
        for (auto it = players.begin(); it != players.end(); ++it) {
            int64_t at = (*it)->nextEventTime();
            if (at <= now)
                due.push_back(it);
            else
                next = std::min(next, at);
        }
    }
    // Only this thread removes notes from the list, so the picked ones stay valid while they
    // are sent without the lock; producers meanwhile only append.
    for (auto& it : due) {
        int64_t left = (*it)->tick(now);
        if (left >= 0) {
            next = std::min(next, now + left);
            it = ended;
        }
    }
    MutexLock<Mutex> lock(mutex);
    for (auto it : due) {
        if (it != ended) {
            delete *it;
            players.erase(it);
        }
    }
    plannedWake = std::max(std::min(next, handedOverDuringPass), now);
    return plannedWake - now;
}

void NoteMaster::threadedFunction() {
    wakeOnTime();
    runRealtime();
    while (isThreadRunning()) {
        int64_t now = static_cast<int64_t>(ofGetElapsedTimeMicros());
        int64_t sleep = runPass(now);
        if (sleep > 0)
            waitUntilMicros(static_cast<uint64_t>(now + sleep));
    }
}
