#include "platform/ofWakeSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What a sleeper in a child process reports when its sleep ends.
struct WakeReport {
    bool woken = false;
    int64_t atNs = 0; // steady clock, the same in every process
};

int64_t ns(Steady::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

int64_t nowNs() {
    return ns(Steady::now());
}

// Reads exactly size bytes from fd within 10 s; false when they did not come.
bool readWithin(int fd, void* into, size_t size) {
    auto* bytes = static_cast<char*>(into);
    auto until = Steady::now() + std::chrono::seconds(10);
    while (size > 0) {
        auto left = std::chrono::duration_cast<milliseconds>(until - Steady::now()).count();
        pollfd readable{fd, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, int(left)) <= 0)
            return false;
        ssize_t n = read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// A forked child that says when it is about to sleep ('r' on the pipe), runs sleep and
// reports how it ended; the parent reads both ends through `from`.
struct SleeperChild {
    explicit SleeperChild(const std::function<bool()>& sleep) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            char ready = 'r';
            if (write(fds[1], &ready, 1) != 1)
                _exit(1);
            WakeReport report;
            report.woken = sleep();
            report.atNs = nowNs();
            _exit(write(fds[1], &report, sizeof report) == sizeof report ? 0 : 1);
        }
        close(fds[1]);
        from = fds[0];
    }
    ~SleeperChild() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (from >= 0)
            close(from);
    }
    bool readyToSleep() {
        char ready = 0;
        return pid > 0 && readWithin(from, &ready, 1) && ready == 'r';
    }
    bool report(WakeReport& into) { return readWithin(from, &into, sizeof into); }
    // The child's state letter in /proc (R running, S asleep, T stopped); waits up to 10 s for
    // it to become state.
    bool reaches(char state) {
        auto until = Steady::now() + std::chrono::seconds(10);
        while (Steady::now() < until) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            size_t name = line.rfind(')');
            if (name != std::string::npos && name + 2 < line.size() && line[name + 2] == state)
                return true;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    }

    pid_t pid = -1;
    int from = -1;
};

// A raise is kept until the sleeper takes it, whether it comes before the sleep or during it;
// a sleep that is not raised lasts until its deadline.
TEST(WakeSignal, RaiseIsKeptUntilTakenAndASleepLastsUntilItsDeadline) {
    ofWakeSignal signal;
    signal.raise();
    EXPECT_TRUE(signal.waitUntil(Steady::now() + std::chrono::seconds(10)));
    EXPECT_FALSE(signal.consume()) << "one raise taken twice";

    signal.raise();
    EXPECT_FALSE(signal.waitUntil(Steady::now() - milliseconds(1)));
    EXPECT_TRUE(signal.consume()) << "a raise lost by a sleep already past its deadline";

    for (int round = 0; round < 3; ++round) {
        auto deadline = Steady::now() + milliseconds(20);
        EXPECT_FALSE(signal.waitUntil(deadline)) << round;
        EXPECT_GE(nowNs(), ns(deadline)) << round << ": woken before the deadline";
    }

    std::thread raiser([&] {
        std::this_thread::sleep_for(milliseconds(50));
        signal.raise();
    });
    EXPECT_TRUE(signal.waitUntil(Steady::now() + std::chrono::seconds(20)));
    raiser.join();
}

// A sleeper stopped (SIGSTOP) before its deadline and continued (SIGCONT) after it wakes as
// soon as it runs again, not after the time that was left when it stopped (1.8 s here).
TEST(WakeSignal, SleeperStoppedPastItsDeadlineWakesWhenItContinues) {
    auto deadline = Steady::now() + std::chrono::seconds(2);
    SleeperChild child([deadline] {
        ofWakeSignal signal;
        return signal.waitUntil(deadline);
    });
    ASSERT_TRUE(child.readyToSleep());
    ASSERT_TRUE(child.reaches('S')) << "the child did not fall asleep";
    kill(child.pid, SIGSTOP);
    ASSERT_TRUE(child.reaches('T'));
    std::this_thread::sleep_until(deadline + milliseconds(300));
    int64_t continued = nowNs();
    kill(child.pid, SIGCONT);
    WakeReport report;
    ASSERT_TRUE(child.report(report)) << "the child did not wake";
    EXPECT_FALSE(report.woken);
    EXPECT_LT(report.atNs - continued, int64_t(1000000000))
        << "woke " << (report.atNs - continued) / 1000000 << " ms after it continued";
}

// A signal made in the parent sleeps in a forked child on the child's own deadline while the
// parent sleeps on its own: neither moves the other's.
TEST(WakeSignal, ForkedChildAndParentSleepOnTheirOwnDeadlines) {
    ofWakeSignal signal;
    EXPECT_FALSE(signal.waitUntil(Steady::now() + milliseconds(1)));
    int64_t forked = nowNs();
    SleeperChild child([&signal] { return signal.waitUntil(Steady::now() + milliseconds(100)); });
    ASSERT_TRUE(child.readyToSleep());
    auto deadline = Steady::now() + std::chrono::seconds(2);
    EXPECT_FALSE(signal.waitUntil(deadline));
    EXPECT_GE(nowNs(), ns(deadline)) << "the parent woke at the child's deadline";
    WakeReport report;
    ASSERT_TRUE(child.report(report));
    EXPECT_FALSE(report.woken);
    EXPECT_LT(report.atNs - forked, int64_t(1500000000))
        << "the child slept until " << (report.atNs - forked) / 1000000
        << " ms, towards the parent's deadline";
}
} // namespace
