#include "NoteMaster.h"

#include "NotePlayer.h"
#include "platform/ofClock.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace {
NoteMaster* forkGuarded = nullptr;

class SchedulerLock {
public:
    explicit SchedulerLock(NoteMaster& master) : master(master) { master.lock(); }
    ~SchedulerLock() { master.unlock(); }

private:
    NoteMaster& master;
};
} // namespace

NoteMaster::NoteMaster() {
    // A forked child (the tests run code in one) must not inherit these locks held by a
    // thread that does not exist there.
    if (!forkGuarded) {
        forkGuarded = this;
        pthread_atfork(lockForFork, unlockAfterFork, unlockAfterFork);
    }
    startThread(true, false);
}

NoteMaster::~NoteMaster() {
    stopThread();
    wake();
    waitForThread(false);
    if (forkGuarded == this)
        forkGuarded = nullptr;
    for (NotePlayer* player : players)
        delete player;
    players.clear();
}

void NoteMaster::lockForFork() {
    if (forkGuarded) {
        forkGuarded->lock();
        forkGuarded->wakeMutex.lock();
    }
}

void NoteMaster::unlockAfterFork() {
    if (forkGuarded) {
        forkGuarded->wakeMutex.unlock();
        forkGuarded->unlock();
    }
}

void NoteMaster::play(NotePlayer* player) {
    {
        SchedulerLock lock(*this);
        players.push_back(player);
    }
    wake();
}

int NoteMaster::getCount() {
    SchedulerLock lock(*this);
    return static_cast<int>(players.size());
}

void NoteMaster::stopAll() {
    {
        SchedulerLock lock(*this);
        for (NotePlayer* player : players) {
            player->stop();
            delete player;
        }
        players.clear();
    }
    stopThread();
    wake();
}

int NoteMaster::runPass(long now) {
    int sleep = 10;
    SchedulerLock lock(*this);
    for (auto it = players.begin(); it != players.end();) {
        int next = (*it)->tick(now);
        if (next < 0) {
            delete *it;
            it = players.erase(it);
        } else {
            sleep = std::min(sleep, next);
            ++it;
        }
    }
    return sleep;
}

void NoteMaster::wake() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        handedOver = true;
    }
    wakeUp.notify_one();
}

void NoteMaster::threadedFunction() {
    while (isThreadRunning()) {
        int sleep = runPass(static_cast<long>(ofGetElapsedTimeMillis()));
        std::unique_lock<std::mutex> lock(wakeMutex);
        if (sleep > 0 && !handedOver)
            wakeUp.wait_for(lock, std::chrono::milliseconds(sleep), [this] { return handedOver; });
        handedOver = false;
        if (sleep == 0) {
            // A note is due within this millisecond: pass again as soon as the clock moves.
            lock.unlock();
            std::this_thread::yield();
        }
    }
}
