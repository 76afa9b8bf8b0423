/*
 * Reads the load averages, counts the processors online, and keeps the machine busy with forked
 * children that spin until the owning object kills and reaps them.
 */
#include "MachineLoad.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

BusyLoops::BusyLoops(long count) {
    for (long i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            // The volatile counter keeps the compiler from removing the endless loop.
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        }
        if (pid > 0)
            loops.push_back(pid);
    }
}

BusyLoops::~BusyLoops() {
    for (pid_t pid : loops)
        kill(pid, SIGKILL);
    for (pid_t pid : loops)
        waitpid(pid, nullptr, 0);
}

long processors() {
    return sysconf(_SC_NPROCESSORS_ONLN);
}
