// Start-up of the whole program with the bundled set: the real executable is started in its
// window (under tools/with-testbench.sh) from a folder holding the bundled config.ini and
// melodies file, with two changes so that what it plays can be heard on an OSC port on
// loopback: "oscHosts" names the port, and the file's melodies sound on OSC instead of the
// sample player. Measures, from the start of the process, the moment the restored melodies
// are set playing (the first "/te/track/on") and the moment the first note reaches the port
// ("/te/note/on"). The first note waits for the melody player's next pass, so it moves in
// steps of the tick; the tick may be set to make those steps finer.
//
// Several executables (say the program before and after a change) are started in turn, run
// after run, so that each meets the machine in the same state.
//
// Aims, for each executable: every run plays a note, and in the median the first note comes at
// most a tick and 2 ms after the melodies are set playing (the melody player's next pass).
// Exits with status 1 when one is missed.
//
//   startup_bench [--runs N, 10] [--tick ms, as bundled] <te executable>...

#include "support/Aims.h"
#include "support/BenchProgram.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
// Replaces every whole line that begins with key= by key=value.
std::string setKey(std::string text, const std::string& key, const std::string& value) {
    size_t at = 0;
    while ((at = text.find(key + "=", at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            size_t end = text.find('\n', at);
            text.replace(at, end == std::string::npos ? std::string::npos : end - at,
                         key + "=" + value);
        }
        at += key.size() + 1;
    }
    return text;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The value of the whole line key=value, or fallback.
int intKey(const std::string& text, const std::string& key, int fallback) {
    for (size_t at = 0; (at = text.find(key + "=", at)) != std::string::npos; at += key.size())
        if (at == 0 || text[at - 1] == '\n')
            return std::atoi(text.c_str() + at + key.size() + 1);
    return fallback;
}

struct Run {
    double playingMs = -1; // first "/te/track/on"
    double noteMs = -1;    // first "/te/note/on"
};

struct Program {
    std::string path;
    std::vector<Run> runs;
};

// One start of the program in a fresh folder; the figures stay -1 when nothing came in 30 s.
Run startOnce(const std::string& program, const std::string& config, const std::string& stored,
              NoteOnReceiver& receiver) {
    char folderName[] = "/tmp/te-startup-bench-XXXXXX";
    Run run;
    if (!mkdtemp(folderName))
        return run;
    std::string folder = folderName;
    std::ofstream(folder + "/config.ini") << config;
    std::ofstream(folder + "/melodies-bundled.txt") << stored;
    receiver.clear();
    int64_t started = steadyNowNs();
    pid_t pid = startProgram(program, folder);
    auto ms = [&](int64_t at) { return (at - started) / 1e6; };
    for (int i = 0; i < 3000 && run.noteMs < 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<TrackArrival> tracks = receiver.tracks();
        for (const TrackArrival& t : tracks)
            if (t.on) {
                run.playingMs = ms(t.atNs);
                break;
            }
        std::vector<NoteOnArrival> notes = receiver.taken();
        if (!notes.empty())
            run.noteMs = ms(notes.front().atNs);
    }
    if (run.noteMs < 0)
        failRun("no note within 30 s", folder, -1);
    endProgram(pid);
    receiver.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char* what, const std::vector<double>& values) {
    if (values.empty()) {
        std::printf("  %-26s no run came this far\n", what);
        return;
    }
    std::printf("  %-26s median %7.1f ms  min %7.1f  max %7.1f  (%zu runs)\n", what, median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size());
}
} // namespace

int main(int argc, char** argv) {
    int runs = 10;
    int tick = 0;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--tick") && i + 1 < argc) {
            tick = std::max(1, std::atoi(argv[++i]));
        } else {
            char path[4096];
            if (!realpath(argv[i], path)) {
                std::fprintf(stderr, "no program at %s\n", argv[i]);
                return 2;
            }
            programs.push_back({path, {}});
        }
    }
    if (programs.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] [--tick ms] <te executable>...\n", argv[0]);
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run under tools/with-testbench.sh\n");
        return 2;
    }
    // The bundled set beside the first program; every program finds the picture and the
    // sample folders in the data folder beside itself.
    std::string data = std::filesystem::path(programs[0].path).parent_path() / "data";
    std::string config = readTextFile(data + "/config.ini");
    std::string stored = readTextFile(data + "/melodies-bundled.txt");
    if (config.empty() || stored.find("!image=") == std::string::npos) {
        std::fprintf(stderr, "no bundled set in %s\n", data.c_str());
        return 2;
    }
    NoteOnReceiver receiver;
    config = setKey(config, "oscHosts", "127.0.0.1:" + std::to_string(receiver.port()));
    if (tick > 0)
        config = setKey(config, "tick", std::to_string(tick));
    stored = replaceAll(stored, "dest=AUDIO;", "dest=OSC;");
    // No sound card is needed: what is measured goes to the OSC port.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::printf("start-up with the bundled set, tick %s, %d runs of each program in turn, load "
                "average at start %s\n",
                tick > 0 ? (std::to_string(tick) + " ms").c_str() : "as bundled", runs,
                loadAverage().c_str());
    for (int r = 0; r < runs; ++r)
        for (Program& p : programs)
            p.runs.push_back(startOnce(p.path, config, stored, receiver));
    int playedTick = intKey(config, "tick", 0);
    Aims aims;
    for (const Program& p : programs) {
        std::vector<double> playing, note, wait;
        for (const Run& run : p.runs) {
            if (run.playingMs >= 0)
                playing.push_back(run.playingMs);
            if (run.noteMs >= 0)
                note.push_back(run.noteMs);
            if (run.playingMs >= 0 && run.noteMs >= 0)
                wait.push_back(run.noteMs - run.playingMs);
        }
        std::printf("program %s\n", p.path.c_str());
        report("melodies set playing:", playing);
        report("first note:", note);
        report("from the one to the other:", wait);
        aims.judge(note.size() == p.runs.size(), "every run plays a note (%zu of %zu)", note.size(),
                   p.runs.size());
        aims.judge(!wait.empty() && median(wait) <= playedTick + 2,
                   "the first note at most a tick and 2 ms after the melodies are set playing "
                   "(median %.1f ms, tick %d ms)",
                   median(wait), playedTick);
    }
    std::printf("load average at end %s\n", loadAverage().c_str());
    return aims.finish();
}
