#include "NoteMaster.h"

#include "NotePlayer.h"
#include "platform/ofClock.h"

#include <algorithm>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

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

NoteMaster::NoteMaster() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // A forked child (the tests run code in one) has no scheduler thread: the thread is
    // stopped across the fork, so the child neither inherits the lock held by it nor sees a
    // thread that does not exist there; the parent's thread then starts again.
    if (!forkGuarded) {
        forkGuarded = this;
        pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
    }
    startThread(true, false);
}

NoteMaster::~NoteMaster() {
    stopThread();
    wake();
    waitForThread(false);
    if (forkGuarded == this)
        forkGuarded = nullptr;
    if (wakeFd >= 0)
        close(wakeFd);
    for (NotePlayer* player : players)
        delete player;
    players.clear();
}

void NoteMaster::beforeFork() {
    NoteMaster* scheduler = forkGuarded;
    if (!scheduler || scheduler->isCurrentThread())
        return;
    scheduler->runningAtFork = scheduler->isThreadRunning();
    scheduler->stopThread();
    scheduler->wake();
    scheduler->waitForThread(false);
    scheduler->lock();
}

void NoteMaster::afterForkInParent() {
    NoteMaster* scheduler = forkGuarded;
    if (!scheduler || scheduler->isCurrentThread())
        return;
    scheduler->unlock();
    if (scheduler->runningAtFork)
        scheduler->startThread(true, false);
}

void NoteMaster::afterForkInChild() {
    NoteMaster* scheduler = forkGuarded;
    if (scheduler && !scheduler->isCurrentThread())
        scheduler->unlock();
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
    uint64_t one = 1;
    if (wakeFd >= 0 && write(wakeFd, &one, sizeof one) < 0) {
        // The counter is full: the thread is woken anyway.
    }
}

void NoteMaster::sleepUnlessWoken(int ms) {
    if (ms > 0) {
        pollfd wakeUp{wakeFd, POLLIN, 0};
        poll(&wakeUp, 1, ms);
    } else {
        // A note is due within this millisecond: pass again as soon as the clock moves.
        std::this_thread::yield();
    }
    uint64_t count;
    if (read(wakeFd, &count, sizeof count) < 0) {
        // Nothing was handed over.
    }
}

void NoteMaster::threadedFunction() {
    while (isThreadRunning())
        sleepUnlessWoken(runPass(static_cast<long>(ofGetElapsedTimeMillis())));
}
