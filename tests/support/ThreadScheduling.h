#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// How the system schedules one thread, read back for tests that check which threads run
// realtime.
struct ThreadScheduling {
    // SCHED_OTHER, SCHED_FIFO, ...; -1 when the thread was not found.
    int policy = -1;
    int priority = 0;

    // The thread tid of any process.
    static ThreadScheduling of(pid_t tid);
    // The thread of process pid whose system name is name; policy -1 when there is none.
    static ThreadScheduling ofNamed(pid_t pid, const std::string& name);
    // How many threads of process pid run with a realtime policy (SCHED_FIFO or SCHED_RR),
    // those named in leftOut not counted.
    static int realtimeCount(pid_t pid, const std::vector<std::string>& leftOut = {});
    // One line per thread of process pid: its name, policy and priority, state, and where in
    // the kernel it waits, with the kernel stack of the realtime ones, to tell what holds up a
    // thread that stopped running.
    static std::string describeThreads(pid_t pid);
    // The realtime priority of a JACK client's process thread on the test bench's server; -1
    // when the server runs its clients without realtime scheduling (or does not run).
    static int jackCyclePriority();
};
