#pragma once

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

// The floor the machine allows a sleeping thread: a thread of its own sleeps with
// std::this_thread::sleep_until to deadlines 1 to 5 ms ahead, again and again, and notes how
// late it wakes each time.
//
// Threads: the probe thread runs from construction to stop (or destruction); stop and print
// are called from the thread that made the probe.
class SleepProbe {
public:
    SleepProbe();
    ~SleepProbe();
    SleepProbe(const SleepProbe&) = delete;
    SleepProbe& operator=(const SleepProbe&) = delete;

    // Ends the probe thread; its wake-ups are kept for print.
    void stop();
    // "<title> sleep_until <count>  median ..  p99 ..  max .." in ms, after stop.
    void print(std::FILE* out, const char* title) const;
    // The 99th percentile of how late the probe woke, in ms, after stop; 0 without a wake-up.
    double p99Ms() const;

private:
    std::atomic<bool> running{true};
    std::vector<double> lateMs; // written by the probe thread until stop joins it
    std::thread prober;
};
