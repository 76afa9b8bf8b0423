/*
 * Reads the Linux scheduling settings of threads. of queries one thread id, while the other
 * helpers list a process's threads from /proc/<pid>/task and read each thread's name from its comm
 * file. jackCyclePriority instead asks the running JACK server through a short-lived client.
 */
#include "ThreadScheduling.h"

#include "JackTestPort.h"
#include "TempFolder.h"

#include <jack/jack.h>
#include <jack/thread.h>

#include <algorithm>
#include <filesystem>
#include <sched.h>
#include <utility>
#include <vector>

ThreadScheduling ThreadScheduling::of(pid_t tid) {
    ThreadScheduling found;
    sched_param param{};
    int policy = sched_getscheduler(tid);
    // A thread that is gone or unreadable leaves policy -1 and priority 0.
    if (policy < 0 || sched_getparam(tid, &param) != 0)
        return found;
    found.policy = policy;
    found.priority = param.sched_priority;
    return found;
}

namespace {
// The thread ids of process pid, each with its /proc folder.
std::vector<std::pair<pid_t, std::string>> threadsOf(pid_t pid) {
    std::vector<std::pair<pid_t, std::string>> threads;
    std::error_code error;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // With an error code, a process that has vanished gives an empty list instead of throwing.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        threads.emplace_back(std::stoi(task.path().filename().string()), task.path().string());
    return threads;
}
} // namespace

ThreadScheduling ThreadScheduling::ofNamed(pid_t pid, const std::string& name) {
    for (const auto& [tid, folder] : threadsOf(pid))
        if (readTextFile(folder + "/comm") == name + "\n")
            return of(tid);
    return {};
}

int ThreadScheduling::realtimeCount(pid_t pid, const std::vector<std::string>& leftOut) {
    int count = 0;
    for (const auto& [tid, folder] : threadsOf(pid)) {
        std::string name = readTextFile(folder + "/comm");
        if (std::find(leftOut.begin(), leftOut.end(), name.substr(0, name.find('\n'))) !=
            leftOut.end())
            continue;
        int policy = of(tid).policy;
        // A thread read as policy -1 counts nothing.
        count += policy == SCHED_FIFO || policy == SCHED_RR;
    }
    return count;
}

std::string ThreadScheduling::describeThreads(pid_t pid) {
    std::string lines;
    for (const auto& [tid, folder] : threadsOf(pid)) {
        ThreadScheduling scheduling = of(tid);
        std::string name = readTextFile(folder + "/comm");
        std::string stat = readTextFile(folder + "/stat");
        // The name in stat may hold spaces or parentheses, so the state is taken two characters
        // past the last ')': "12 (a) b) S 1" gives 'S'.
        size_t end = stat.rfind(')');
        char state = end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
        lines += "  " + name.substr(0, name.find('\n')) + " policy " +
                 std::to_string(scheduling.policy) + "/" + std::to_string(scheduling.priority) +
                 " state " + state + " in " + readTextFile(folder + "/wchan") + "\n";
        if (scheduling.policy == SCHED_FIFO) {
            std::string stack = readTextFile(folder + "/stack");
            // At most six stack lines are added, each indented; an unreadable stack file adds
            // none.
            for (size_t at = 0, lineCount = 0; at < stack.size() && lineCount < 6; ++lineCount) {
                size_t next = stack.find('\n', at);
                lines += "      " + stack.substr(at, next - at) + "\n";
                at = next == std::string::npos ? stack.size() : next + 1;
            }
        }
    }
    return lines;
}

int ThreadScheduling::jackCyclePriority() {
    std::string name = JackTestPort::prefix() + "probe";
    jack_status_t status;
    // JackNoStartServer keeps the probe from starting a server when none is running.
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client)
        return -1;
    int priority = jack_is_realtime(client) ? jack_client_real_time_priority(client) : -1;
    jack_client_close(client);
    return priority;
}
