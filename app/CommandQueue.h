#pragma once

#include "MidiQueueBound.h"
#include "platform/DropReport.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Text commands waiting for the frame update, which runs them as command-file lines.
//
// The queue is bounded as the MIDI input's is (MidiQueueBound, the note commands "N" told
// apart by their channel, status, pitch and velocity): when full it drops the newest commands but
// the note-offs that end a note. The frame update reports the drops, at most once a second.
//
// Threads: the MIDI input thread and the main thread add, the main thread takes and reports.
// The queue's own mutex guards the list, its bound and the drop count, and is innermost:
// nothing else is taken while it is held, and a command is run (or a drop printed) only after
// the mutex is released.
class CommandQueue {
public:
    // Commands waiting before only note-offs are taken.
    static constexpr size_t capacity = 4096;

    void push(const std::string& command);
    // Adds the commands together, in order: when they do not all fit, only their note-offs
    // are taken.
    void push(const std::vector<std::string>& commands);
    // Takes the oldest command; false when there is none.
    bool pop(std::string& command);
    bool empty();
    // Prints how many commands were dropped, when a line is due.
    void reportDrops();

private:
    // Takes one command as if the queue held size; under the mutex.
    void add(const std::string& command, size_t size);

    std::mutex mutex;
    std::deque<std::string> commands;
    MidiQueueBound bound{capacity};
    DropReport drops{"command queue full, commands dropped: "};
};
