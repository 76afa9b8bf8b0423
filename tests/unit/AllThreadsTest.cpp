/*
 * These tests cover the AllThreads registry. addThread puts a thread on threads, and an owned
 * thread also goes into owned. removeThread takes the thread off threads and puts an owned one
 * onto stopped. cleanUp deletes what is on stopped. Each Worker blocks on a promise, so a test
 * decides when its body ends. Its destructor counts itself and records whether the registry mutex
 * was held. TearDown empties every list so that one case leaves nothing for the next.
 */
#include "playback/AllThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {
// Counts Worker destructors. SetUp zeroes it, and cases compare it with the number of owned
// threads cleanUp should have deleted.
std::atomic<int> destroyed{0};
// Whether the registry lock was free each time a thread object was destroyed.
std::atomic<bool> lockHeldAtDestruction{false};

// A worker that waits until it is released (and, when asked, until stopped), then leaves
// the registry as the last step of its body.
class Worker : public ofThread {
public:
    // With waitForStop the body also spins until isThreadRunning turns false, which is how
    // StopAllOnlyClearsFlags sees that stopAll cleared the flag.
    explicit Worker(const std::string& name, bool waitForStop = false) : waitForStop(waitForStop) {
        setThreadName(name);
    }
    ~Worker() override {
        // The thread is joined first, so the tryLock below tests only whoever is deleting this
        // Worker. A failed tryLock means the registry mutex was held while the object was
        // destroyed.
        waitForThread(true);
        if (AllThreads::mutx.tryLock())
            AllThreads::mutx.unlock();
        else
            lockHeldAtDestruction = true;
        ++destroyed;
    }
    // release opens the gate. removed is set only after removeThread has returned, so a test can
    // wait for the removal without joining the thread.
    std::promise<void> release;
    std::promise<void> removed;

protected:
    void threadedFunction() override {
        release.get_future().wait();
        while (waitForStop && isThreadRunning())
            std::this_thread::yield();
        // The worker removes itself from inside its own body. For a member on the stack this must
        // not lead to a delete.
        AllThreads::removeThread(this);
        removed.set_value();
    }

private:
    bool waitForStop;
};

class AllThreadsTest : public testing::Test {
protected:
    void SetUp() override {
        destroyed = 0;
        lockHeldAtDestruction = false;
    }
    void TearDown() override {
        // cleanUp runs first so owned workers left on stopped are deleted. Then the lists are
        // cleared under the lock so that no stack Worker from a failed case stays referenced.
        AllThreads::cleanUp();
        Poco::FastMutex::ScopedLock lock(AllThreads::mutx);
        AllThreads::threads.clear();
        AllThreads::owned.clear();
    }
};

// A member that is not owned and removes itself ends up on neither list. cleanUp then deletes
// nothing, since the object lives on the stack.
TEST_F(AllThreadsTest, SelfRemovingMemberThreadIsNeverDeleted) {
    Worker member("serial");
    AllThreads::addThread(&member);
    member.startThread();
    member.release.set_value();
    member.removed.get_future().wait();
    EXPECT_TRUE(AllThreads::threads.empty());
    EXPECT_TRUE(AllThreads::stopped.empty());
    AllThreads::cleanUp();
    EXPECT_EQ(destroyed, 0);
}

TEST_F(AllThreadsTest, OwnedFinishedThreadIsDeletedByCleanUpOutsideTheLock) {
    auto* worker = new Worker("owned");
    AllThreads::addThread(worker, true);
    worker->startThread();
    // The future is taken while the worker is surely alive. Once its body has called removeThread,
    // the owned worker sits on stopped and is cleanUp's to delete.
    std::future<void> removed = worker->removed.get_future();
    worker->release.set_value();
    removed.wait();
    EXPECT_TRUE(AllThreads::threads.empty());
    EXPECT_EQ(AllThreads::stopped, std::list<ofThread*>{worker});
    // A single cleanUp deletes the worker exactly once, and the destructor finds the mutex free,
    // so the deletion happens after the lock is given up.
    AllThreads::cleanUp();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(lockHeldAtDestruction);
    EXPECT_TRUE(AllThreads::stopped.empty());
    EXPECT_TRUE(AllThreads::owned.empty());
}

TEST_F(AllThreadsTest, StopAllOnlyClearsFlags) {
    Worker first("first", true), second("second", true);
    AllThreads::addThread(&first);
    AllThreads::addThread(&second);
    first.startThread();
    second.startThread();
    // The workers are still held at their gate: stopAll must return without waiting for them
    // (twice, as the exit hook may follow an earlier stop).
    auto stopping = std::async(std::launch::async, [] {
        AllThreads::stopAll();
        AllThreads::stopAll();
    });
    // Both workers are still at their gate. If stopAll joined them, wait_for would time out after
    // 30 s, and the releases below would still let the task end.
    EXPECT_EQ(stopping.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(first.isThreadRunning());
    EXPECT_FALSE(second.isThreadRunning());
    EXPECT_EQ(AllThreads::threads, (std::list<ofThread*>{&first, &second}));
    EXPECT_TRUE(AllThreads::stopped.empty());
    // Once released, each body sees its flag cleared and removes itself, which empties threads.
    first.release.set_value();
    second.release.set_value();
    stopping.wait();
    first.waitForThread();
    second.waitForThread();
    EXPECT_TRUE(AllThreads::threads.empty());
    EXPECT_EQ(destroyed, 0);
}

// Each case adds a Worker zero, one or two times, owned or not, and then removes it once. other
// stays registered to show that removal touches only the named thread. Even a thread added twice
// leaves threads after one removal, and an owned one lands on stopped just once.
TEST_F(AllThreadsTest, RemovalTable) {
    struct Case {
        const char* name;
        int adds;
        bool owned;
        bool onStopped;
    };
    const Case cases[] = {
        {"never added", 0, false, false},
        {"member added twice", 2, false, false},
        {"owned added once", 1, true, true},
        {"owned added twice", 2, true, true},
    };
    for (const Case& c : cases) {
        auto* thread = new Worker(c.name);
        Worker other("other");
        AllThreads::addThread(&other);
        for (int i = 0; i < c.adds; ++i)
            AllThreads::addThread(thread, c.owned);
        AllThreads::removeThread(thread);
        EXPECT_EQ(AllThreads::threads, std::list<ofThread*>{&other}) << c.name;
        EXPECT_EQ(AllThreads::stopped.size(), c.onStopped ? 1u : 0u) << c.name;
        // destroyed is reset so the count covers only this cleanUp.
        destroyed = 0;
        AllThreads::cleanUp();
        EXPECT_EQ(destroyed, c.onStopped ? 1 : 0) << c.name;
        // A thread that is not owned is never on stopped, so the test deletes it itself. It was
        // never started.
        if (!c.onStopped)
            delete thread;
        // other is taken off before its stack lifetime ends with this loop pass.
        AllThreads::removeThread(&other);
    }
}

TEST_F(AllThreadsTest, DumpListsNamesInOrder) {
    testing::internal::CaptureStdout();
    AllThreads::dump();
    // With nothing registered, dump prints nothing. Otherwise it prints each name followed by a
    // blank, in the order of adding.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Worker master("master"), discovery("discovery");
    AllThreads::addThread(&master);
    AllThreads::addThread(&discovery);
    testing::internal::CaptureStdout();
    AllThreads::dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "master discovery ");
}

// Four threads each run 300 rounds that add an owned worker and their member, then remove both.
// Meanwhile the main thread keeps calling stopAll, dump and cleanUp. In the end every one of the 4
// × 300 = 1200 owned workers is destroyed exactly once.
TEST_F(AllThreadsTest, ConcurrentAddAndRemove) {
    constexpr int rounds = 300;
    Worker members[4]{Worker("a"), Worker("b"), Worker("c"), Worker("d")};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (Worker& member : members)
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                auto* owned = new Worker("owned");
                AllThreads::addThread(owned, true);
                AllThreads::addThread(&member);
                AllThreads::removeThread(&member);
                AllThreads::removeThread(owned);
            }
            ++finished;
        });
    while (finished < 4) {
        AllThreads::stopAll();
        testing::internal::CaptureStdout();
        AllThreads::dump();
        // dump's text is captured and thrown away to keep the test output quiet.
        testing::internal::GetCapturedStdout();
        AllThreads::cleanUp();
    }
    for (std::thread& worker : workers)
        worker.join();
    // A last cleanUp deletes what reached stopped after the loop's final pass.
    AllThreads::cleanUp();
    EXPECT_TRUE(AllThreads::threads.empty());
    EXPECT_TRUE(AllThreads::owned.empty());
    EXPECT_EQ(destroyed, 4 * rounds);
}
} // namespace
