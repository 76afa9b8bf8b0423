#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

// A program of the test's own (a JACK server, a MIDI monitor), started with
// JACK_DEFAULT_SERVER naming server, its output (line by line where it flushes so) to the file
// output; stopped by process id.
class JackServerProgram {
public:
    JackServerProgram(std::vector<std::string> argv, const std::string& server,
                      const std::string& output);
    ~JackServerProgram();
    JackServerProgram(const JackServerProgram&) = delete;
    JackServerProgram& operator=(const JackServerProgram&) = delete;

    // Sends the signal and waits for the program.
    void stop(int signal = SIGKILL);

private:
    pid_t pid = -1;
};

// A JACK server of the test's own (dummy card, not realtime), started and waited for; null
// when it did not start within 10 s. log: where its output goes.
std::unique_ptr<JackServerProgram> startJackd(const std::string& server, const std::string& log);

// A server killed outright keeps its place in JACK's registry of servers, which has only a few,
// until a server of its name starts again: one that then ends cleanly gives it back.
void giveBackServerPlace(const std::string& server, const std::string& log);
