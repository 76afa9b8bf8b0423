#pragma once

#include <chrono>

// Wakes one sleeping thread early: a raise is kept until the sleeper takes it, so a raise that
// comes just before the sleep is not lost. Backed by an eventfd, which needs no lock and stays
// usable in a forked child. The sleep ends at its deadline on the monotonic clock (a timerfd
// armed for that moment), not after a length of time: a process stopped past the deadline
// wakes as soon as it continues, where a relative timeout would start again with the time
// that was left when it stopped.
//
// Threads: raise from any thread; waitUntil and consume from the one thread that sleeps on it.
class ofWakeSignal {
public:
    ofWakeSignal();
    ~ofWakeSignal();
    ofWakeSignal(const ofWakeSignal&) = delete;
    ofWakeSignal& operator=(const ofWakeSignal&) = delete;

    void raise();
    // Sleeps until the deadline or a raise; true (and the raise taken) when raised.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    // Takes a pending raise without sleeping; true when there was one.
    bool consume();

private:
    // The deadline timer of this process, made on the first sleep: a forked child makes its
    // own, so that its sleeps and its parent's never arm one timer. -1 when none could be
    // made; the sleep then falls back to a timeout.
    int deadlineTimer();
    // The same sleep measured with relative timeouts, for want of a timer.
    bool pollFor(std::chrono::steady_clock::time_point deadline);

    int fd = -1;
    int timer = -1;
    int timerProcess = 0; // the process that made timer
};
