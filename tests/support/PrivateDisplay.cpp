#include "support/PrivateDisplay.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateDisplay::PrivateDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Xvfb picks a free display number and writes it to descriptor 9.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 9);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "Xvfb", displayFd[] = "-displayfd", nine[] = "9", screen[] = "-screen",
         zero[] = "0", size[] = "640x480x24", noTcp[] = "-nolisten", tcp[] = "tcp";
    char* argv[] = {program, displayFd, nine, screen, zero, size, noTcp, tcp, nullptr};
    if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes the number and the newline apart and dies if the pipe is closed between
    // them: the pipe stays open until the newline.
    std::string text;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid > 0 && text.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        pollfd readable{fds[0], POLLIN, 0};
        char part[16];
        ssize_t n = poll(&readable, 1, 100) == 1 ? read(fds[0], part, sizeof part) : -1;
        if (n == 0)
            break;
        if (n > 0)
            text.append(part, static_cast<size_t>(n));
    }
    if (text.find('\n') != std::string::npos)
        display = ":" + std::to_string(std::atoi(text.c_str()));
    close(fds[0]);
}

PrivateDisplay::~PrivateDisplay() {
    stop();
}

void PrivateDisplay::pause() {
    if (pid > 0)
        kill(pid, SIGSTOP);
}

void PrivateDisplay::stop() {
    if (pid <= 0)
        return;
    // A paused server takes the signal once it goes on.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}
