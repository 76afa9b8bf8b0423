#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Text commands waiting for the frame update, which runs them as command-file lines.
//
// Threads: the MIDI input thread and the main thread add, the main thread takes. The queue's
// own mutex guards the list and is innermost: nothing else is taken while it is held, and a
// command is run only after it has been taken off and the mutex released.
class CommandQueue {
public:
    void push(const std::string& command);
    // Adds the commands together, in order.
    void push(const std::vector<std::string>& commands);
    // Takes the oldest command; false when there is none.
    bool pop(std::string& command);
    bool empty();

private:
    std::mutex mutex;
    std::deque<std::string> commands;
};
