#pragma once

#include <functional>
#include <string>
#include <vector>

// What a child process printed and how it ended.
struct ChildResult {
    bool exited = false; // ended by exit (not by a signal or the timeout)
    int status = -1;     // exit status when exited
    bool timedOut = false;
    std::string output; // standard output and standard error, interleaved
};

// Runs fn in a forked child with standard input closed; the child ends with fn's exit, or
// with status 0 when fn returns.
ChildResult runInChild(const std::function<void()>& fn, int timeoutMs = 10000);

// Ends a forked child with status once its output is flushed. The exit handlers stay out of
// it: they belong to the parent, and some (the thread pool of the image library) crash in a
// child that forked without their threads.
[[noreturn]] void endChild(int status);

// Runs a program in a folder with standard input closed. While it runs, onStarted (when
// given) is called with its process id; the program is killed after timeoutMs. The
// descriptors of closed (of 0, 1 and 2) are not open at all when it starts.
ChildResult runProgram(const std::vector<std::string>& argv, const std::string& folder,
                       int timeoutMs, const std::function<void(int pid)>& onStarted = {},
                       const std::vector<int>& closed = {});
