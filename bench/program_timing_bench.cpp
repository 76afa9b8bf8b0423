// Note timing of the whole program: the real executable runs in its window (under
// tools/with-testbench.sh) on a picture of 40 shapes, all 40 melodies playing to an OSC port
// on loopback, the window drawing at its frame rate. Every "/te/note/on" is stamped as it
// reaches the port and compared with the deadline of the melody player pass that made it: the
// passes are due every tick from the first pass seen (no tick modulation). Reports the
// deviations, their drift over the run, the lateness of a bare sleep_until on this machine
// meanwhile (the floor any sleeping thread meets), and the processor time of the program and
// its busiest threads over the run.
//
//   program_timing_bench <te executable> [seconds, 60] [tick ms, 100]

#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/PassGrid.h"
#include "support/ShapesPicture.h"
#include "support/SleepProbe.h"
#include "support/ThreadTimes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int melodyCount = fortyShapesMelodies;

std::string commandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe))
        text += line;
    if (pipe)
        pclose(pipe);
    return text;
}

// The program's window on this display, found by the program's process id.
std::string findWindow(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        std::string found = commandOutput("xdotool search --pid " + std::to_string(pid) +
                                          " --name '^Tiskara Ensemble' 2>/dev/null");
        size_t end = found.find_first_not_of("0123456789");
        if (end != 0 && !found.empty())
            return found.substr(0, end);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

pid_t startProgram(const std::string& program, const std::string& folder) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        int log = open("te.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(log, 1);
        dup2(log, 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void endProgram(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::set<int> melodiesHeard(NoteOnReceiver& receiver) {
    std::set<int> heard;
    for (const NoteOnArrival& a : receiver.taken())
        heard.insert(a.melody);
    return heard;
}

int fail(const std::string& why, const std::string& folder, pid_t pid) {
    std::fprintf(stderr, "%s\n", why.c_str());
    if (pid > 0)
        endProgram(pid);
    std::ifstream log(folder + "/te.log");
    std::fprintf(stderr, "program output:\n%s\n",
                 std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <te executable> [seconds] [tick ms]\n", argv[0]);
        return 2;
    }
    char program[4096];
    if (!realpath(argv[1], program)) {
        std::fprintf(stderr, "no program at %s\n", argv[1]);
        return 2;
    }
    int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    int tick = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run under tools/with-testbench.sh\n");
        return 2;
    }

    NoteOnReceiver receiver;
    char folderName[] = "/tmp/te-program-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    std::string folder = folderName;
    writeFortyShapes(folder + "/shapes.png");
    std::ofstream(folder + "/config.ini")
        << "image=shapes.png\ngenerator=gravity\nbpm=60\ntick=" << tick
        << "\navar=0\npvar=1000\nmidiout=none\nmidiin=no such input\noscHosts=127.0.0.1:"
        << receiver.port() << "\n";

    std::printf("program %s\ntick %d ms, %d s, load average at start %s\n", program, tick, seconds,
                loadAverage().c_str());
    pid_t pid = startProgram(program, folder);
    std::string window = findWindow(pid);
    if (window.empty())
        return fail("the program's window did not show", folder, pid);
    // The analysis is done before the window shows its first frame; a moment more for it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Every melody in turn: to OSC, playing, then the next one.
    std::string keys;
    for (int i = 0; i < melodyCount; ++i)
        keys += " T p Down";
    if (std::system(
            ("xdotool key --window " + window + " --delay 25" + keys + " 2>/dev/null").c_str()) !=
        0)
        return fail("xdotool failed", folder, pid);
    auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (melodiesHeard(receiver).size() < melodyCount &&
           std::chrono::steady_clock::now() < waitUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    size_t playing = melodiesHeard(receiver).size();
    if (playing < melodyCount)
        return fail("only " + std::to_string(playing) + " melodies play", folder, pid);

    // Measured from here: all melodies play and no key is being handled.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    receiver.clear();
    SleepProbe floor;
    ThreadTimes threadsBefore(pid);
    auto from = std::chrono::steady_clock::now();
    for (int left = seconds; left > 0; left -= 60) {
        std::this_thread::sleep_for(std::chrono::seconds(std::min(left, 60)));
        if (left > 60) {
            std::printf("  %d s to go\n", left - 60);
            std::fflush(stdout);
        }
    }
    ThreadTimes threadsAfter(pid);
    floor.stop();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    std::vector<NoteOnArrival> arrivals = receiver.taken();
    bool running = waitpid(pid, nullptr, WNOHANG) == 0;
    endProgram(pid);
    if (!running)
        return fail("the program ended during the run", folder, -1);

    std::set<int> heard;
    for (const NoteOnArrival& a : arrivals)
        heard.insert(a.melody);
    std::printf("melodies heard %zu, load average at end %s\n", heard.size(),
                loadAverage().c_str());
    PassGrid grid(arrivals, tick);
    grid.print(stdout);
    floor.print(stdout, "  the machine's floor meanwhile:");
    auto verdict = [](bool met) { return met ? "met" : "missed"; };
    double tenMinutes = std::fabs(grid.driftMsPerMinute) * 10;
    std::printf("  aims: median <= 0.5 ms %s, p99 <= 2 ms %s, drift <= 1 ms over 10 minutes %s "
                "(%.3f ms at this trend)\n",
                verdict(grid.medianAbsMs <= 0.5), verdict(grid.p99AbsMs <= 2),
                verdict(tenMinutes <= 1), tenMinutes);
    // Threads the program does not name are told apart by their rhythm.
    std::printf("processor time over the run; thread 1, the first started, is the scheduler's "
                "(static initialisation); the melody player sleeps about %d times a second, the "
                "drum player about %d (60 bpm)\n",
                1000 / tick, 1000 / (1000 / 128));
    ThreadTimes::printUse(stdout, threadsBefore, threadsAfter, wall, 0.01);
    std::filesystem::remove_all(folder);
    return 0;
}
