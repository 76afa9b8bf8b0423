#include "NoteMaster.h"

#include "NotePlayer.h"
#include "platform/ofClock.h"

#include <algorithm>
#include <pthread.h>

namespace {
NoteMaster* forkGuarded = nullptr;

class ListLock {
public:
    explicit ListLock(NoteMaster& master) : master(master) { master.lock(); }
    ~ListLock() { master.unlock(); }

private:
    NoteMaster& master;
};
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
    scheduler->lock();
}

void NoteMaster::afterForkInParent() {
    NoteMaster* scheduler = forkGuarded;
    if (!scheduler || scheduler->isCurrentThread())
        return;
    scheduler->unlock();
    scheduler->passLock.unlock();
    if (scheduler->runningAtFork)
        scheduler->startThread(true, false);
}

void NoteMaster::afterForkInChild() {
    NoteMaster* scheduler = forkGuarded;
    if (scheduler && !scheduler->isCurrentThread()) {
        scheduler->unlock();
        scheduler->passLock.unlock();
    }
}

void NoteMaster::play(NotePlayer* player) {
    bool sooner;
    {
        ListLock lock(*this);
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
    ListLock lock(*this);
    return static_cast<int>(players.size());
}

void NoteMaster::stopAll() {
    {
        Poco::FastMutex::ScopedLock pass(passLock);
        ListLock lock(*this);
        for (NotePlayer* player : players) {
            player->stop();
            delete player;
        }
        players.clear();
    }
    stopThread();
}

int64_t NoteMaster::runPass(int64_t now) {
    Poco::FastMutex::ScopedLock pass(passLock);
    due.clear();
    int64_t next = now + longestSleep;
    {
        // One walk: the due notes are picked, the others only say when they are due.
        ListLock lock(*this);
        plannedWake = 0;
        handedOverDuringPass = INT64_MAX;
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
            it = players.end();
        }
    }
    ListLock lock(*this);
    for (auto it : due) {
        if (it != players.end()) {
            delete *it;
            players.erase(it);
        }
    }
    plannedWake = std::max(std::min(next, handedOverDuringPass), now);
    return plannedWake - now;
}

void NoteMaster::threadedFunction() {
    wakeOnTime();
    while (isThreadRunning()) {
        int64_t now = static_cast<int64_t>(ofGetElapsedTimeMicros());
        int64_t sleep = runPass(now);
        if (sleep > 0)
            waitUntilMicros(static_cast<uint64_t>(now + sleep));
    }
}
