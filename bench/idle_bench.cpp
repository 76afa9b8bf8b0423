// The program with nothing to do: the real executable runs in its window (under
// tools/with-testbench.sh) on the bundled picture, no melody playing, with "midiout" none and a
// "midiin" that matches no port. Over the measured seconds it reports the scheduler's wakes a
// second (the sleeps of its thread), the program's processor time and its busiest threads, the
// JACK MIDI ports it holds, and the processor time of the test bench's JACK server, which runs
// every activated client each period.
//
// Several executables (say the program before and after a change) run in turn, round after
// round, so that each meets the machine in the same state.
//
// Aims, for each executable's medians: no JACK MIDI port held by the program (it opens none),
// and at most 6 % of one core. Exits with status 1 when one is missed.
//
//   idle_bench [--seconds N, 10] [--rounds N, 3] <data folder> <te executable>...

#include "support/Aims.h"
#include "support/BenchProgram.h"
#include "support/ThreadTimes.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Run {
    double schedulerWakes = 0; // a second
    double programCore = 0;    // percent of one core
    double serverCore = 0;
    int ports = 0;
    int threads = 0;
};

struct Program {
    std::string path;
    std::vector<Run> runs;
};

// The test bench's JACK server: the jackd whose command line names JACK_DEFAULT_SERVER.
pid_t findServer() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    DIR* proc = opendir("/proc");
    pid_t found = 0;
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        for (size_t at = 0; at < line.size(); at = line.find('\0', at) + 1)
            args.push_back(line.c_str() + at);
        if (!args.empty() && std::filesystem::path(args[0]).filename() == "jackd" && name &&
            std::find(args.begin(), args.end(), name) != args.end())
            found = pid;
    }
    if (proc)
        closedir(proc);
    return found;
}

// The MIDI ports of the program's client ("TE", or a name the server made from it); -1 when
// the server cannot be asked.
int midiPorts() {
    jack_status_t status;
    jack_client_t* client = jack_client_open("te-idle-bench", JackNoStartServer, &status);
    if (!client)
        return -1;
    int count = 0;
    const char** found = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
    for (const char** name = found; name && *name; ++name)
        count += std::strncmp(*name, "TE", 2) == 0;
    if (found)
        jack_free(found);
    jack_client_close(client);
    return count;
}

bool hasThread(pid_t pid, const std::string& name) {
    ThreadTimes times(pid);
    for (const auto& entry : times.threads())
        if (entry.second.name == name)
            return true;
    return false;
}

long sleepsOf(const ThreadTimes& times, const std::string& name) {
    for (const auto& entry : times.threads())
        if (entry.second.name == name)
            return entry.second.sleeps;
    return 0;
}

// One run in a fresh folder; false when the program did not come up.
bool runOnce(const std::string& program, const std::string& data, double seconds, pid_t server,
             Run& run) {
    char folderName[] = "/tmp/te-idle-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return false;
    std::string folder = folderName;
    std::filesystem::copy_file(data + "/image1.jpg", folder + "/image1.jpg");
    std::ofstream(folder + "/config.ini")
        << "image=image1.jpg\nmidiout=none\nmidiin=te-idle-bench-matches-no-port\n";
    pid_t pid = startProgram(program, folder);
    // The timing threads start last in the setup.
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        up = hasThread(pid, "DrumPlayer");
    }
    if (!up) {
        failRun("the program did not start", folder, pid);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    run.ports = midiPorts();
    ThreadTimes before(pid), serverBefore(server);
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    ThreadTimes after(pid), serverAfter(server);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.schedulerWakes = (sleepsOf(after, "NoteMaster") - sleepsOf(before, "NoteMaster")) / wall;
    run.programCore = 100.0 * (after.processNs() - before.processNs()) / 1e9 / wall;
    run.serverCore = 100.0 * (serverAfter.processNs() - serverBefore.processNs()) / 1e9 / wall;
    run.threads = static_cast<int>(after.threads().size());
    std::printf("%s: JACK MIDI ports %d, threads %d, scheduler wakes %.1f/s, program %.2f %% of "
                "a core, JACK server %.2f %%\n",
                program.c_str(), run.ports, run.threads, run.schedulerWakes, run.programCore,
                run.serverCore);
    ThreadTimes::printUse(stdout, before, after, wall, 0.2);
    endProgram(pid);
    std::filesystem::remove_all(folder);
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    int rounds = 3;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() < 2) {
        std::fprintf(stderr,
                     "usage: idle_bench [--seconds N] [--rounds N] <data folder> <te>...\n");
        return 2;
    }
    pid_t server = findServer();
    if (server == 0) {
        std::fprintf(stderr, "no JACK server of the test bench runs\n");
        return 1;
    }
    std::string data = std::filesystem::absolute(paths[0]).string();
    std::vector<Program> programs;
    for (size_t i = 1; i < paths.size(); ++i)
        programs.push_back({std::filesystem::absolute(paths[i]).string(), {}});
    for (int round = 0; round < rounds; ++round)
        for (Program& program : programs) {
            Run run;
            if (!runOnce(program.path, data, seconds, server, run))
                return 1;
            program.runs.push_back(run);
        }
    std::printf("\nmedians over %d runs of %.0f s each:\n", rounds, seconds);
    Aims aims;
    for (const Program& program : programs) {
        std::vector<double> wakes, core, serverCore, ports, threads;
        for (const Run& run : program.runs) {
            wakes.push_back(run.schedulerWakes);
            core.push_back(run.programCore);
            serverCore.push_back(run.serverCore);
            ports.push_back(run.ports);
            threads.push_back(run.threads);
        }
        std::printf("%s\n  JACK MIDI ports %.0f, threads %.0f, scheduler wakes %.1f/s, program "
                    "%.2f %% of a core, JACK server %.2f %%\n",
                    program.path.c_str(), median(ports), median(threads), median(wakes),
                    median(core), median(serverCore));
        aims.judge(median(ports) == 0, "the program holds no JACK MIDI port (%.0f)", median(ports));
        aims.judge(median(core) <= 6, "the program takes at most 6 %% of a core (%.2f %%)",
                   median(core));
    }
    return aims.finish();
}
