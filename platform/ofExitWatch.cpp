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

std::atomic<int> wakeFd{-1};
std::atomic<pid_t> watchingProcess{0};

void endNow(int status) {
    std::cout.flush();
    std::fflush(nullptr);
    std::quick_exit(status);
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
    while (read(readFd, &byte, 1) != 1) {
        if (errno != EINTR)
            return;
    }
    auto signalled = Clock::now();
    auto takeOver = signalled + std::chrono::milliseconds(ofExitWatch::takeOverMs);
    while (!ofExitHookBegun() && Clock::now() < takeOver)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ofRunExitHook()) {
        std::cout << "the window did not answer; closed without it" << std::endl;
        endNow(ofRequestedExitStatus());
    }
    std::this_thread::sleep_until(signalled + std::chrono::milliseconds(ofExitWatch::endMs));
    std::cout << "the closing did not end in time; ending now" << std::endl;
    endNow(ofRequestedExitStatus());
}
} // namespace

void ofExitWatch::start() {
    if (watchingProcess.exchange(getpid()) == getpid())
        return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    int readFd = fds[0];
    std::thread watcher(watch, readFd);
    pthread_setname_np(watcher.native_handle(), "ExitWatch");
    watcher.detach();
    int old = wakeFd.exchange(fds[1]);
    if (old >= 0)
        close(old);
}

void ofExitWatch::signalled() {
    int fd = wakeFd.load();
    if (fd < 0)
        return;
    char byte = 1;
    ssize_t written = write(fd, &byte, 1);
    (void)written;
}
