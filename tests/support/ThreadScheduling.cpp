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
