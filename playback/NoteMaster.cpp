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
        sooner = player->nextEventTime() < plannedWake;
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
    {
        ListLock lock(*this);
        plannedWake = 0;
        for (auto it = players.begin(); it != players.end(); ++it)
            if ((*it)->nextEventTime() <= now)
                due.push_back(it);
    }
    // Only this thread removes notes from the list, so the picked ones stay valid while they
    // are sent without the lock; producers meanwhile only append.
    for (auto& it : due)
        if ((*it)->tick(now) >= 0)
            it = players.end();
    ListLock lock(*this);
    for (auto it : due) {
        if (it != players.end()) {
            delete *it;
            players.erase(it);
        }
    }
    int64_t next = now + longestSleep;
    for (NotePlayer* player : players)
        next = std::min(next, player->nextEventTime());
    plannedWake = std::max(next, now);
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
