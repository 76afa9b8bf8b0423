#pragma once

#include <chrono>

// Wakes one sleeping thread early: a raise is kept until the sleeper takes it, so a raise that
// comes just before the sleep is not lost. Backed by an eventfd, which needs no lock and stays
// usable in a forked child.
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
    int fd = -1;
};
