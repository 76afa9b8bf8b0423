/*
 * Drives the program's window from a test through the xdotool command: it finds the window by
 * process id, reads its title and presses keys. It also waits on the OSC receiver for a wanted
 * message while keeping every message seen.
 */
#include "WindowKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

std::string findWindow(int pid) {
    // Up to 200 tries 100 ms apart, about 20 s, give the window time to appear.
    for (int i = 0; i < 200; ++i) {
        std::string command = "xdotool search --all --pid " + std::to_string(pid) +
                              " --name '^Tiskara Ensemble' 2>/dev/null";
        FILE* search = popen(command.c_str(), "r");
        char line[64] = "";
        bool found = search && std::fgets(line, sizeof line, search);
        if (search)
            pclose(search);
        std::string id = line;
        // Only the leading digits are kept, which drops the newline; output that does not start
        // with a digit means no match yet.
        if (found && id.find_first_of("0123456789") == 0)
            return id.substr(0, id.find_first_not_of("0123456789"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

std::string startedWindow(OscTestReceiver& receiver, int pid) {
    ReceivedOsc start;
    // The first message of any kind shows that the program has started, before its window is
    // looked for.
    if (!receiver.receive(start, 30000))
        return "";
    return findWindow(pid);
}

std::string windowTitle(const std::string& window) {
    if (window.empty())
        return "(no window found)";
    // With its errors: a title that cannot be read then says why.
    FILE* query = popen(("xdotool getwindowname " + window + " 2>&1").c_str(), "r");
    char line[256] = "";
    if (query) {
        // Only the first line, at most 255 characters, is read.
        if (!std::fgets(line, sizeof line, query))
            line[0] = '\0';
        pclose(query);
    }
    std::string title = line;
    if (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

void press(const std::string& window, const std::string& keys) {
    std::string command = "xdotool key --window " + window + " " + keys;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

bool awaitMessage(OscTestReceiver& receiver, const std::function<bool(const ReceivedOsc&)>& wanted,
                  std::vector<ReceivedOsc>& seen) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ReceivedOsc message;
    while (std::chrono::steady_clock::now() < end) {
        // Each receive waits a bounded time, so the 20 s deadline is checked between waits.
        if (!receiver.receive(message, 500))
            continue;
        // Every message is kept, the wanted one too, so that a failing test can show them.
        seen.push_back(message);
        if (wanted(message))
            return true;
    }
    return false;
}

bool awaitNoteOn(OscTestReceiver& receiver, std::vector<ReceivedOsc>& seen) {
    return awaitMessage(
        receiver, [](const ReceivedOsc& m) { return m.address == "/te/note/on"; }, seen);
}
