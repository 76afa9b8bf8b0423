#include "CommandQueue.h"

void CommandQueue::push(const std::string& command) {
    std::lock_guard<std::mutex> guard(mutex);
    commands.push_back(command);
}

void CommandQueue::push(const std::vector<std::string>& more) {
    std::lock_guard<std::mutex> guard(mutex);
    commands.insert(commands.end(), more.begin(), more.end());
}

bool CommandQueue::pop(std::string& command) {
    std::lock_guard<std::mutex> guard(mutex);
    if (commands.empty())
        return false;
    command = std::move(commands.front());
    commands.pop_front();
    return true;
}

bool CommandQueue::empty() {
    std::lock_guard<std::mutex> guard(mutex);
    return commands.empty();
}
