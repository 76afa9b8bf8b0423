#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
std::string loadAverage();

// Processes that spin, count of them, from construction until destruction: a busy machine.
// Each is a fork that only spins, so the benchmark may have threads running.
class BusyLoops {
public:
    explicit BusyLoops(long count);
    ~BusyLoops();
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    size_t size() const { return loops.size(); }

private:
    std::vector<pid_t> loops;
};

// The processors online.
long processors();
