#include "ThreadScheduling.h"

#include "JackTestPort.h"
#include "TempFolder.h"

#include <jack/jack.h>
#include <jack/thread.h>

#include <filesystem>
#include <sched.h>

ThreadScheduling ThreadScheduling::of(pid_t tid) {
    ThreadScheduling found;
    sched_param param{};
    int policy = sched_getscheduler(tid);
    if (policy < 0 || sched_getparam(tid, &param) != 0)
        return found;
    found.policy = policy;
    found.priority = param.sched_priority;
    return found;
}

ThreadScheduling ThreadScheduling::ofNamed(pid_t pid, const std::string& name) {
    std::error_code error;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::string comm = readTextFile(task.path().string() + "/comm");
        if (comm == name + "\n")
            return of(std::stoi(task.path().filename().string()));
    }
    return {};
}

std::string ThreadScheduling::describeThreads(pid_t pid) {
    std::error_code error;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::string lines;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::string folder = task.path().string();
        ThreadScheduling scheduling = of(std::stoi(task.path().filename().string()));
        std::string name = readTextFile(folder + "/comm");
        std::string stat = readTextFile(folder + "/stat");
        size_t end = stat.rfind(')');
        char state = end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
        lines += "  " + name.substr(0, name.find('\n')) + " policy " +
                 std::to_string(scheduling.policy) + "/" + std::to_string(scheduling.priority) +
                 " state " + state + " in " + readTextFile(folder + "/wchan") + "\n";
        if (scheduling.policy == SCHED_FIFO) {
            std::string stack = readTextFile(folder + "/stack");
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
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client)
        return -1;
    int priority = jack_is_realtime(client) ? jack_client_real_time_priority(client) : -1;
    jack_client_close(client);
    return priority;
}
