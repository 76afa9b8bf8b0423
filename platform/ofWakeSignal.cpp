#include "ofWakeSignal.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
timespec toTimespec(std::chrono::nanoseconds span) {
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(span);
    return timespec{static_cast<time_t>(whole.count()), static_cast<long>((span - whole).count())};
}
} // namespace

ofWakeSignal::ofWakeSignal() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ofWakeSignal::~ofWakeSignal() {
    if (fd >= 0)
        close(fd);
    if (timer >= 0)
        close(timer);
}

void ofWakeSignal::raise() {
    uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
        // The counter is full: a raise is pending anyway.
    }
}

bool ofWakeSignal::consume() {
    uint64_t count;
    return fd >= 0 && read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

int ofWakeSignal::deadlineTimer() {
    int process = getpid();
    if (timerProcess != process) {
        // Closing a parent's timer here leaves it armed for the parent.
        if (timer >= 0)
            close(timer);
        timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        timerProcess = process;
    }
    return timer;
}

bool ofWakeSignal::waitUntil(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    // A raise that came meanwhile stays pending: the next wait returns at once.
    if (deadline <= steady_clock::now())
        return false;
    int clockTimer = deadlineTimer();
    // steady_clock reads the monotonic clock, so its time since its epoch is that clock's
    // reading. Arming resets any expiry left from an earlier sleep.
    itimerspec at{};
    at.it_value = toTimespec(duration_cast<nanoseconds>(deadline.time_since_epoch()));
    if (clockTimer < 0 || timerfd_settime(clockTimer, TFD_TIMER_ABSTIME, &at, nullptr) != 0)
        return pollFor(deadline);
    for (;;) {
        pollfd wake[2] = {{fd, POLLIN, 0}, {clockTimer, POLLIN, 0}};
        int ready = ppoll(wake, 2, nullptr, nullptr);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (wake[0].revents & POLLIN) && consume())
            return true;
        if (ready > 0 && (wake[1].revents & POLLIN)) {
            uint64_t expiries;
            if (read(clockTimer, &expiries, sizeof expiries) < 0) {
                // Nothing left to read: the expiry was all there was to know.
            }
            return false;
        }
    }
}

bool ofWakeSignal::pollFor(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
        auto left = deadline - steady_clock::now();
        if (left <= nanoseconds::zero())
            return false;
        timespec timeout = toTimespec(duration_cast<nanoseconds>(left));
        pollfd wake{fd, POLLIN, 0};
        int ready = ppoll(&wake, fd >= 0 ? 1 : 0, &timeout, nullptr);
        if (ready > 0 && consume())
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}
