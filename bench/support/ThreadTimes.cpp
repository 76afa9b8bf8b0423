/*
 * Takes a snapshot of one process from /proc: its total CPU time, plus each thread's name, start
 * tick, run time and context-switch counts. The constructor reads everything at once. printUse
 * compares an earlier snapshot with a later one, matching threads by id, and prints each thread's
 * share of one core. firstStarted picks the earliest thread other than the main one by start tick,
 * and printUse always shows that thread.
 */
#include "ThreadTimes.h"

#include "support/TempFolder.h"

#include <algorithm>
#include <dirent.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {
// The fields of a stat line after the name in parentheses; field 3 of the line is [0].
std::vector<std::string> statFields(const std::string& line) {
    std::vector<std::string> fields;
    // The last ')' is searched for because the name itself may hold spaces or parentheses. Without
    // one, no fields are returned.
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    while (rest >> field)
        fields.push_back(field);
    return fields;
}

int64_t ticksToNs(double ticks) {
    // /proc times are in clock ticks. For example, 250 ticks at 100 per second is 2.5e9 ns.
    return static_cast<int64_t>(ticks * 1e9 / sysconf(_SC_CLK_TCK));
}

long statusValue(const std::string& status, const std::string& key) {
    size_t at = status.find(key + ":");
    // stol skips the spaces after "key:". A key that is absent reads as 0.
    return at == std::string::npos ? 0 : std::stol(status.substr(at + key.size() + 1));
}
} // namespace

ThreadTimes::ThreadTimes(pid_t pid) : pid(pid) {
    std::string base = "/proc/" + std::to_string(pid);
    std::vector<std::string> process = statFields(readTextFile(base + "/stat"));
    // [11] and [12] are utime and stime (fields 14 and 15) of the whole process.
    if (process.size() > 12)
        processTotalNs = ticksToNs(std::stod(process[11]) + std::stod(process[12]));
    DIR* tasks = opendir((base + "/task").c_str());
    if (!tasks)
        return;
    while (dirent* entry = readdir(tasks)) {
        // Skips the "." and ".." entries.
        if (entry->d_name[0] == '.')
            continue;
        std::string dir = base + "/task/" + entry->d_name;
        std::vector<std::string> stat = statFields(readTextFile(dir + "/stat"));
        // starttime is read from [19] (field 22), so shorter lines are skipped.
        if (stat.size() < 20)
            continue; // ended meanwhile
        Thread thread;
        thread.name = readTextFile(dir + "/comm");
        if (!thread.name.empty() && thread.name.back() == '\n')
            thread.name.pop_back();
        thread.startTicks = std::stoull(stat[19]);
        std::istringstream schedstat(readTextFile(dir + "/schedstat"));
        // The first number of schedstat is the run time in ns. When it cannot be read, utime plus
        // stime in ticks stands in.
        if (!(schedstat >> thread.runNs))
            thread.runNs = ticksToNs(std::stod(stat[11]) + std::stod(stat[12]));
        std::string status = readTextFile(dir + "/status");
        thread.sleeps = statusValue(status, "voluntary_ctxt_switches");
        thread.preempted = statusValue(status, "nonvoluntary_ctxt_switches");
        // Each task directory is named by its thread id.
        byTid[static_cast<pid_t>(std::stol(entry->d_name))] = thread;
    }
    closedir(tasks);
}

pid_t ThreadTimes::firstStarted() const {
    pid_t first = 0;
    for (const auto& [tid, thread] : byTid) {
        if (tid == pid)
            continue;
        // Equal start ticks: the lower id was made first (ids are handed out in order).
        if (first == 0 || thread.startTicks < byTid.at(first).startTicks)
            first = tid;
    }
    return first;
}

void ThreadTimes::printUse(std::FILE* out, const ThreadTimes& before, const ThreadTimes& after,
                           double wallSeconds, double leastShare) {
    struct Use {
        pid_t tid;
        const Thread* thread;
        double share, sleepsPerSecond, preemptedPerSecond;
    };
    // Threads in creation order, to name them by it where their names are all alike.
    std::vector<std::pair<uint64_t, pid_t>> order;
    for (const auto& [tid, thread] : after.byTid)
        order.push_back({tid == after.pid ? 0 : thread.startTicks + 1, tid});
    std::sort(order.begin(), order.end());
    std::map<pid_t, size_t> rank;
    for (size_t i = 0; i < order.size(); ++i)
        rank[order[i].second] = i;

    std::vector<Use> uses;
    for (const auto& [tid, thread] : after.byTid) {
        auto was = before.byTid.find(tid);
        // A thread missing from before started in between, so it is counted from zero.
        Thread start = was == before.byTid.end() ? Thread{} : was->second;
        // Percent of one core: 0.5 s of run time over 10 s of wall time gives 5.
        uses.push_back({tid, &thread, 100.0 * (thread.runNs - start.runNs) / 1e9 / wallSeconds,
                        (thread.sleeps - start.sleeps) / wallSeconds,
                        (thread.preempted - start.preempted) / wallSeconds});
    }
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) {
        // Equal shares are ordered by tid, so the output order is fixed.
        return a.share > b.share || (a.share == b.share && a.tid < b.tid);
    });
    // The process totals include threads that have already ended, so this can exceed the sum of
    // the rows listed.
    double process = 100.0 * (after.processTotalNs - before.processTotalNs) / 1e9 / wallSeconds;
    std::fprintf(out, "  process: %.1f %% of one core (%.2f s of %.1f s), %zu threads\n", process,
                 process * wallSeconds / 100, wallSeconds, after.byTid.size());
    std::fprintf(out, "  %-8s %-16s %-18s %9s %10s %10s\n", "tid", "name", "started", "% core",
                 "sleeps/s", "preempt/s");
    pid_t first = after.firstStarted();
    for (size_t i = 0; i < uses.size(); ++i) {
        const Use& u = uses[i];
        if (u.share < leastShare && u.tid != first)
            continue;
        // Main is rank 0, so the other threads are numbered from 1 in creation order.
        std::string started = u.tid == after.pid ? "main" : "thread " + std::to_string(rank[u.tid]);
        if (u.tid == first)
            started += " (first)";
        std::fprintf(out, "  %-8d %-16s %-18s %9.2f %10.1f %10.1f\n", u.tid, u.thread->name.c_str(),
                     started.c_str(), u.share, u.sleepsPerSecond, u.preemptedPerSecond);
    }
}
