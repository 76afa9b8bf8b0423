#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <sys/types.h>

// The processor time of every thread of a process, read from /proc/<pid>/task: run time from
// schedstat (ns; from stat's clock ticks where schedstat is missing), the thread's name from
// comm, its start time and its voluntary context switches (about one per sleep).
class ThreadTimes {
public:
    struct Thread {
        std::string name;
        uint64_t startTicks = 0; // since boot, clock ticks: orders the threads by creation
        int64_t runNs = 0;
        long sleeps = 0;    // voluntary context switches
        long preempted = 0; // involuntary context switches
    };

    // Reads every thread of pid now.
    explicit ThreadTimes(pid_t pid);
    // The process as a whole (threads that ended included), ns.
    int64_t processNs() const { return processTotalNs; }
    const std::map<pid_t, Thread>& threads() const { return byTid; }
    // The thread started first after the main thread (the scheduler of the program starts
    // during static initialisation, before any other); 0 when there is none.
    pid_t firstStarted() const;

    // What each thread used between before and after (percent of one core), busiest first:
    // those that used at least leastShare, and the first started whatever it used.
    static void printUse(std::FILE* out, const ThreadTimes& before, const ThreadTimes& after,
                         double wallSeconds, double leastShare);

private:
    pid_t pid;
    int64_t processTotalNs = 0;
    std::map<pid_t, Thread> byTid;
};
