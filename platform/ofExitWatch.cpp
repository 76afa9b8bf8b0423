/*
 * Ends the process after an exit signal even when the main thread does not. start creates a pipe
 * and a detached watcher thread, once per process. signalled writes one byte to the pipe's
 * non-blocking write end, and watch waits on the read end with the exit signals blocked. After
 * that byte, watch checks every 10 ms until the exit hook has begun elsewhere or mayTakeOver
 * allows it to act, then calls ofRunExitHook itself. If the process still lives at the end time,
 * it ends it at once. InApplication and mayTakeOver share one flag, so the take-over waits for the
 * main thread only while application code runs.
 */
#include "ofExitWatch.h"

#include "ofAppRunner.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Write end of the pipe; -1 until start succeeds, so signalled drops a signal that comes before
// then.
std::atomic<int> wakeFd{-1};
// A forked child has a different pid, so it passes the check in start and gets its own watcher; a
// second call in the same process returns early.
std::atomic<pid_t> watchingProcess{0};
std::atomic<bool> inApplication{false};

// With 800 and 1800 ms, a main thread still inside an InApplication guard holds the take-over back
// until 1800 ms.
bool mayTakeOver(Clock::time_point takeOver, Clock::time_point end) {
    auto now = Clock::now();
    return now >= end || (now >= takeOver && !inApplication.load());
}

void watch(int readFd) {
    sigset_t exitSignals;
    sigemptyset(&exitSignals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&exitSignals, signal);
    // The signals go to the other threads, so that a console read on the main thread still
    // returns at one.
    pthread_sigmask(SIG_BLOCK, &exitSignals, nullptr);
    char byte;
    // Only a read cut short by a signal is retried; any other failure ends the watch without
    // acting.
    while (read(readFd, &byte, 1) != 1) {
        if (errno != EINTR)
            return;
    }
    auto signalled = Clock::now();
    auto takeOver = signalled + std::chrono::milliseconds(ofExitWatch::takeOverMs);
    auto end = signalled + std::chrono::milliseconds(ofExitWatch::endMs);
    while (!ofExitHookBegun() && !mayTakeOver(takeOver, end))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ofRunExitHook()) {
        std::cout << "the main thread did not answer; closed without it" << std::endl;
        ofEndProcess(ofRequestedExitStatus(), true);
    }
    // Reached when ofRunExitHook returns false, so the hook is running elsewhere; it gets what is
    // left until end.
    std::this_thread::sleep_until(end);
    std::cout << "the closing did not end in time; ending now" << std::endl;
    // Nothing more that could wait: the closing may hold what an exit handler would take.
    ofEndProcessNow(ofRequestedExitStatus());
}
} // namespace

void ofExitWatch::start() {
    if (watchingProcess.exchange(getpid()) == getpid())
        return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Only the write end is non-blocking: a full pipe makes the handler's write fail instead of
    // blocking it, while the watcher's read still blocks.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    int readFd = fds[0];
    std::thread watcher(watch, readFd);
    pthread_setname_np(watcher.native_handle(), "ExitWatch");
    watcher.detach();
    // A write end left by an earlier start, such as one a forked child inherited, is closed once
    // replaced.
    int old = wakeFd.exchange(fds[1]);
    if (old >= 0)
        close(old);
}

// Only the guard that finds the flag false clears it again, so nested guards leave it set until
// the outermost one ends.
ofExitWatch::InApplication::InApplication() : outer(!inApplication.exchange(true)) {}

ofExitWatch::InApplication::~InApplication() {
    if (outer)
        inApplication = false;
}

void ofExitWatch::signalled() {
    int fd = wakeFd.load();
    if (fd < 0)
        return;
    char byte = 1;
    ssize_t written = write(fd, &byte, 1);
    (void)written;
}
