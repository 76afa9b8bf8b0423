#include "CommandQueue.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace {
// The kind of a command: a note-on or note-off for the note commands "N" (channel, status,
// pitch, velocity), other for the rest.
MidiQueueBound::Kind kindOf(const std::string& command, int& channel, int& pitch) {
    std::istringstream fields(command);
    char letter = 0;
    int status = 0, velocity = 0;
    channel = 0;
    pitch = -1;
    if (!(fields >> letter) || letter != 'N' || !(fields >> channel >> status >> pitch >> velocity))
        return MidiQueueBound::other;
    return MidiQueueBound::kindOf(status, channel, pitch, velocity);
}
} // namespace

void CommandQueue::push(const std::string& command) {
    std::lock_guard<std::mutex> guard(mutex);
    add(command, commands.size());
}

void CommandQueue::push(const std::vector<std::string>& more) {
    std::lock_guard<std::mutex> guard(mutex);
    // Commands that do not all fit are taken as if the queue were full, so none but note-offs
    // go in: half a list could leave a mapped control half done.
    bool fits = commands.size() + more.size() <= capacity;
    for (const std::string& command : more)
        add(command, fits ? commands.size() : std::max(commands.size(), capacity));
}

void CommandQueue::add(const std::string& command, size_t size) {
    int channel = 0, pitch = -1;
    MidiQueueBound::Kind kind = kindOf(command, channel, pitch);
    if (bound.admit(size, kind, channel, pitch))
        commands.push_back(command);
    else
        drops.count();
}

bool CommandQueue::pop(std::string& command) {
    std::lock_guard<std::mutex> guard(mutex);
    if (commands.empty())
        return false;
    command = std::move(commands.front());
    commands.pop_front();
    // Between loads MIDI input plays without the queue: a note held from then has to find its
    // note-off taken by the next load's queue.
    if (commands.empty())
        bound.reset();
    return true;
}

bool CommandQueue::empty() {
    std::lock_guard<std::mutex> guard(mutex);
    return commands.empty();
}

void CommandQueue::reportDrops() {
    std::string line;
    {
        std::lock_guard<std::mutex> guard(mutex);
        line = drops.take();
    }
    if (!line.empty())
        std::cout << line << std::endl;
}
