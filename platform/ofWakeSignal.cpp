#include "ofWakeSignal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

ofWakeSignal::ofWakeSignal() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ofWakeSignal::~ofWakeSignal() {
    if (fd >= 0)
        close(fd);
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

bool ofWakeSignal::waitUntil(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
        auto left = deadline - steady_clock::now();
        // A raise that came meanwhile stays pending: the next wait returns at once.
        if (left <= nanoseconds::zero())
            return false;
        auto whole = duration_cast<seconds>(left);
        timespec timeout{static_cast<time_t>(whole.count()),
                         static_cast<long>(duration_cast<nanoseconds>(left - whole).count())};
        pollfd wake{fd, POLLIN, 0};
        // ppoll measures on the monotonic clock, as steady_clock does, to the nanosecond.
        int ready = ppoll(&wake, fd >= 0 ? 1 : 0, &timeout, nullptr);
        if (ready > 0 && consume())
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}
