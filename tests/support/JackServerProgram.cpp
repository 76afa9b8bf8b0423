/*
 * Spawns helper programs with a small fixed environment and redirected output, and stops them by
 * signal and wait. startJackd runs a dummy-driver JACK server and blocks on jack_wait until it
 * answers; giveBackServerPlace starts one more server of the same name only to end it with
 * SIGTERM.
 */
#include "support/JackServerProgram.h"

#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

JackServerProgram::JackServerProgram(std::vector<std::string> argv, const std::string& server,
                                     const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Only these three variables reach the program; PATH is carried over from the test's own
    // environment.
    std::vector<std::string> env = {"JACK_DEFAULT_SERVER=" + server, "JACK_NO_AUDIO_RESERVATION=1",
                                    "PATH=" + std::string(std::getenv("PATH"))};
    // The pointers point into argv and env, which outlive the spawn call.
    std::vector<char*> args, envp;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

JackServerProgram::~JackServerProgram() {
    stop();
}

void JackServerProgram::stop(int signal) {
    if (pid <= 0)
        return;
    kill(pid, signal);
    // Waiting reaps the child so none is left behind; pid -1 then makes a second stop do nothing.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

std::unique_ptr<JackServerProgram> startJackd(const std::string& server, const std::string& log) {
    auto jackd = std::make_unique<JackServerProgram>(
        std::vector<std::string>{"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r",
                                 "48000", "-p", "512"},
        server, log);
    // jack_wait exits nonzero when the server does not answer within 10 s; returning null destroys
    // jackd, whose destructor kills it with SIGKILL.
    if (std::system(("jack_wait -s " + server + " -w -t 10 >/dev/null 2>&1").c_str()) != 0)
        return nullptr;
    return jackd;
}

void giveBackServerPlace(const std::string& server, const std::string& log) {
    if (std::unique_ptr<JackServerProgram> again = startJackd(server, log))
        again->stop(SIGTERM);
}
