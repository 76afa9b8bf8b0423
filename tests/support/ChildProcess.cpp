/*
 * Starts a child with fork, its standard output and error sent into one pipe and its standard
 * input read from /dev/null, and gathers all it writes until the pipe closes or a deadline passes.
 * runInChild runs a function in the child; runProgram runs an executable in a given folder, first
 * closing any descriptors listed. Both end in collect, which reads the output, reaps the child and
 * reports whether it exited on its own and with what status.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
ChildResult collect(pid_t pid, int readFd, int timeoutMs,
                    const std::function<void(int)>& onStarted) {
    ChildResult result;
    // onStarted runs on the caller's thread before any output is read, so it can record the pid
    // while the child still runs.
    if (onStarted)
        onStarted(pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd pfd{readFd, POLLIN, 0};
        // A poll timeout loops back to the deadline check; a read of zero or less means every
        // write end is closed.
        if (poll(&pfd, 1, static_cast<int>(left)) <= 0)
            continue;
        ssize_t n = read(readFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(readFd);
    // The pipe can end long before the child (one started without standard output and error
    // holds no end of it): a child that does not end is killed at the same deadline.
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child killed by a signal or at the deadline leaves exited false and status at its default.
    if (!result.timedOut && WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    }
    return result;
}

void becomeChild(int writeFd) {
    int devNull = open("/dev/null", O_RDONLY);
    // dup2 keeps the pipe open on descriptors 1 and 2, so the original write end can be closed.
    dup2(devNull, STDIN_FILENO);
    close(devNull);
    dup2(writeFd, STDOUT_FILENO);
    dup2(writeFd, STDERR_FILENO);
    close(writeFd);
}
} // namespace

// _exit skips atexit handlers and static destructors, so buffered streams are flushed by hand
// first.
void endChild(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

ChildResult runInChild(const std::function<void()>& fn, int timeoutMs) {
    int fds[2];
    // If the pipe cannot be made, a default result is returned and no child starts.
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        becomeChild(fds[1]);
        fn();
        endChild(0);
    }
    // The parent must close its write end, or read would never see the end of the pipe.
    close(fds[1]);
    return collect(pid, fds[0], timeoutMs, {});
}

ChildResult runProgram(const std::vector<std::string>& argv, const std::string& folder,
                       int timeoutMs, const std::function<void(int)>& onStarted,
                       const std::vector<int>& closed) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        becomeChild(fds[1]);
        for (int fd : closed)
            close(fd);
        // 126 and 127 tell a failed chdir apart from a failed exec in the exit status.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    return collect(pid, fds[0], timeoutMs, onStarted);
}
