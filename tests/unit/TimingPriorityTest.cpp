#include "app/testApp.h"
#include "engine/Analyzer.h"
#include "engine/Controller.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "platform/Mutex.h"
#include "playback/DrumPlayer.h"
#include "playback/MidiPlayer.h"
#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

bool becomeRealtime() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

// Whether a thread of this process may run realtime.
bool realtimeAllowed() {
    return std::async(std::launch::async, becomeRealtime).get();
}

// The thread's priority as the kernel schedules it now, boosts included: 20 plus its nice
// value for an ordinary thread, below 0 for a realtime one (the "priority" field of its stat).
// INT_MIN for a thread that has ended.
int priorityOf(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return INT_MIN;
    std::istringstream fields(stat.substr(close + 1));
    // From the state (the 3rd field) to the priority (the 18th).
    std::string field;
    for (int i = 3; i <= 18 && fields >> field; ++i) {
    }
    return std::atoi(field.c_str());
}

// Waits (in real time, at most 10 s) until done() holds.
template <class Condition> bool waitFor(Condition done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An ordinary thread holds appLock, taken twice, while a realtime thread waits for it: the
// holder runs at the waiter's priority until it has let go of it as often as it took it.
TEST(TimingPriority, AppLockLendsAWaitingRealtimeThreadsPriorityToItsHolder) {
    if (!realtimeAllowed())
        GTEST_SKIP() << "this process may not run realtime threads";
    RecursiveMutex appLock;
    std::atomic<pid_t> holderTid{0};
    // The holder lets go once at step 1, again at step 2, and ends at step 3.
    std::atomic<int> step{0};
    std::thread holder([&] {
        appLock.lock();
        appLock.lock();
        holderTid = gettid();
        for (int done = 0; done < 3; ++done) {
            while (step <= done)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (done < 2)
                appLock.unlock();
        }
    });
    while (holderTid == 0)
        std::this_thread::yield();
    int ordinary = priorityOf(holderTid);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        EXPECT_TRUE(becomeRealtime());
        appLock.lock();
        taken = true;
        appLock.unlock();
    });

    EXPECT_GE(ordinary, 0);
    EXPECT_TRUE(waitFor([&] { return priorityOf(holderTid) < 0; }))
        << "the holder kept its ordinary priority while a realtime thread waited";
    step = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken) << "taken twice and let go once, the lock was free";
    EXPECT_LT(priorityOf(holderTid), 0) << "the holder lost the lent priority while it held on";
    step = 2;
    EXPECT_TRUE(waitFor([&] { return taken.load(); }));
    EXPECT_TRUE(waitFor([&] { return priorityOf(holderTid) == ordinary; }))
        << "the holder kept the lent priority after letting go";
    step = 3;
    waiter.join();
    holder.join();
}

// The melody player, the drum player and the scheduler run realtime where the system allows
// it, and ordinary where it does not.
TEST(TimingPriority, TimingThreadsRunRealtimeWhereTheSystemAllows) {
    int expected = realtimeAllowed() ? SCHED_FIFO : SCHED_OTHER;
    testApp app{nullptr};
    Analyzer analyzer;
    Controller controller;
    Envelope envelope;
    DrumKit kit;
    app.tick = 200;
    app.beatPeriod = 500;
    app.paused = true;
    CaptureStdout();
    {
        MidiPlayer melodyPlayer(&analyzer, &envelope, &controller, &app.appLock, &app.beatPeriod,
                                &app.tick, &app.paused);
        DrumPlayer drumPlayer(&kit, &envelope, &app.appLock, &app, &app.beatPeriod, &app.paused);
        melodyPlayer.startThread(false, false);
        drumPlayer.startThread(false, false);
        for (const char* name : {"MidiPlayer", "DrumPlayer", "NoteMaster"})
            EXPECT_TRUE(waitFor([&] {
                return ThreadScheduling::ofNamed(getpid(), name).policy == expected;
            })) << name
                << " does not run with the expected scheduling policy " << expected;
    }
    GetCapturedStdout();
}
} // namespace
