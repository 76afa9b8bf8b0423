// Note timing of the whole program: the real executable runs in its window (under
// tools/with-testbench.sh) on a picture of 40 shapes, all 40 melodies (or the given number of
// them) playing to an OSC port on loopback, the window drawing at its frame rate. Every
// "/te/note/on" is stamped as it reaches the port and measured against the deadline of the
// melody player pass it was meant for (PassGrid): the passes are due every tick from the first
// pass seen (no tick modulation). Reports the deviations, their drift over the run, the notes
// lost, doubled and skipped, the lateness of a bare sleep_until on this machine meanwhile (the
// floor any sleeping thread meets), and the processor time of the program and its busiest
// threads over the run. The longest note and rest may be set in ticks ("maxNoteDuration" and
// "maxPauseDuration"): at one tick every melody plays a note or a rest every other pass.
//
// Then as long again beside busy loops, twice the processors: the note-ons against those of the
// run before, and the notes lost, doubled and skipped.
//
// Then a run with induced stalls: the bench stops the program (SIGSTOP) for 130 ms (or the
// given stall) a few times and lets it go on (SIGCONT); the first note after each tells whether
// the timing threads woke at once or slept out what was left of their sleep. Each note's phase is
// its time against the grid of ticks of the first note of that run, taken within half a tick (so
// are the phases' changes: a move of a whole tick does not show); the phase after each stall (the
// median over the notes of 2 s, from 300 ms after it) is set against the phase before it, and
// the drift over the run is the phase of its last seconds against that of its first.
//
// Aims: in the first run a median |deviation| within 0.5 ms, a p99 within 2 ms and a drift of at
// most 1 ms over 10 minutes; in the first two runs no note lost or doubled; through the stalls no
// phase moved by more than 1 ms, and a drift within 1 ms. Exits with status 1 when one is missed.
//
//   program_timing_bench <te executable> [seconds, 60] [tick ms, 100] [stall ms, 130]
//                        [melodies, 40] [longest note and rest in ticks, as generated]

#include "support/Aims.h"
#include "support/BenchProgram.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/PassGrid.h"
#include "support/SleepProbe.h"
#include "support/ThreadTimes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int stallCount = 5;
constexpr auto stallEvery = std::chrono::seconds(4);
// Phases are taken over this long before a stall and after it, from this long after it.
constexpr int64_t phaseWindowNs = 2000000000;
constexpr int64_t settleNs = 300000000;

std::set<int> melodiesHeard(NoteOnReceiver& receiver) {
    std::set<int> heard;
    for (const NoteOnArrival& a : receiver.taken())
        heard.insert(a.melody);
    return heard;
}

// ms within half a tick of 0: a phase is only known up to whole ticks.
double wrapped(double ms, double tickMs) {
    return ms - std::round(ms / tickMs) * tickMs;
}

double medianOf(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median phase, in ms, of the notes that arrived in [fromNs, toNs): each note's time from
// anchorNs, within half a tick of a whole number of ticks.
double phaseMs(const std::vector<NoteOnArrival>& notes, int64_t anchorNs, double tickMs,
               int64_t fromNs, int64_t toNs) {
    std::vector<double> phases;
    double tickNs = tickMs * 1e6;
    for (const NoteOnArrival& a : notes) {
        if (a.atNs < fromNs || a.atNs >= toNs)
            continue;
        double since = double(a.atNs - anchorNs);
        phases.push_back((since - std::round(since / tickNs) * tickNs) / 1e6);
    }
    return medianOf(phases);
}

// Stops the running program for stallMs a few times, each at another point of the tick, and
// prints how soon the first note came after it went on and how its grid's phase came through
// each stall and over the run. Returns false when the program ended meanwhile.
bool stallRun(pid_t pid, NoteOnReceiver& receiver, int tick, int stallMs, Aims& aims) {
    std::printf("with %d stalls of %d ms, one every %lld s:\n", stallCount, stallMs,
                static_cast<long long>(stallEvery.count()));
    std::fflush(stdout);
    receiver.clear();
    SleepProbe floor;
    std::vector<int64_t> stalls, continued;
    for (int i = 0; i < stallCount; ++i) {
        std::this_thread::sleep_for(stallEvery);
        stalls.push_back(steadyNowNs());
        kill(pid, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
        continued.push_back(steadyNowNs());
        kill(pid, SIGCONT);
    }
    std::this_thread::sleep_for(stallEvery);
    floor.stop();
    if (waitpid(pid, nullptr, WNOHANG) != 0)
        return false;
    std::vector<NoteOnArrival> notes = receiver.taken();
    if (notes.empty()) {
        aims.judge(false, "notes through the stalls (none)");
        return true;
    }
    int64_t anchor = notes.front().atNs;
    int64_t first = anchor, last = notes.back().atNs;
    double worst = 0;
    std::vector<double> firstNotes;
    for (size_t i = 0; i < stalls.size(); ++i) {
        auto next = std::find_if(notes.begin(), notes.end(),
                                 [&](const NoteOnArrival& a) { return a.atNs >= continued[i]; });
        if (next != notes.end()) {
            firstNotes.push_back(double(next->atNs - continued[i]) / 1e6);
            std::printf("  stall %zu: first note %.3f ms after the program went on\n", i + 1,
                        firstNotes.back());
        }
        double before = phaseMs(notes, anchor, tick, stalls[i] - phaseWindowNs, stalls[i]);
        int64_t after = stalls[i] + settleNs;
        double behind = phaseMs(notes, anchor, tick, after, after + phaseWindowNs);
        double moved = wrapped(behind - before, tick);
        worst = std::max(worst, std::fabs(moved));
        std::printf("  stall %zu: phase before %+.3f ms, after %+.3f ms, moved %+.3f ms\n", i + 1,
                    before, behind, moved);
    }
    double start = phaseMs(notes, anchor, tick, first, first + phaseWindowNs);
    double end = phaseMs(notes, anchor, tick, last - phaseWindowNs, last + 1);
    double drift = wrapped(end - start, tick);
    std::printf("  note-ons %zu over %.1f s; drift over the run %+.3f ms (phase %+.3f ms at the "
                "start, %+.3f ms at the end)\n",
                notes.size(), double(last - first) / 1e9, drift, start, end);
    std::printf("  first note after a stall, ms: median %.3f, largest %.3f\n", medianOf(firstNotes),
                firstNotes.empty() ? NAN : *std::max_element(firstNotes.begin(), firstNotes.end()));
    floor.print(stdout, "  the machine's floor meanwhile:");
    aims.judge(worst <= 1, "each stall moves the phase <= 1 ms (worst %.3f ms)", worst);
    aims.judge(std::fabs(drift) <= 1, "drift through the stalls <= 1 ms (%+.3f ms)", drift);
    return true;
}

// Measures the playing program for seconds; false when it ended meanwhile.
bool measuredRun(pid_t pid, NoteOnReceiver& receiver, int seconds, int tick, bool busy,
                 size_t& noteOns, Aims& aims) {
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
    if (waitpid(pid, nullptr, WNOHANG) != 0)
        return false;

    std::set<int> heard;
    for (const NoteOnArrival& a : arrivals)
        heard.insert(a.melody);
    std::printf("melodies heard %zu, note-ons %zu (%.1f a second), load average at end %s\n",
                heard.size(), arrivals.size(), arrivals.size() / wall, loadAverage().c_str());
    if (busy && noteOns > 0)
        std::printf("  note-ons against the run without busy loops: %zu against %zu (%+.2f%%)\n",
                    arrivals.size(), noteOns, 100.0 * (double(arrivals.size()) / noteOns - 1));
    noteOns = arrivals.size();
    PassGrid grid(arrivals, tick);
    grid.print(stdout);
    floor.print(stdout, "  the machine's floor meanwhile:");
    grid.judgeNotes(aims);
    if (!busy)
        grid.judgeTiming(aims);
    // Threads the program does not name are told apart by their rhythm.
    std::printf("processor time over the run; thread 1, the first started, is the scheduler's "
                "(static initialisation); the melody player sleeps about %d times a second, the "
                "drum player only until a slot that holds a hit (none here)\n",
                1000 / tick);
    ThreadTimes::printUse(stdout, threadsBefore, threadsAfter, wall, 0.01);
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <te executable> [seconds] [tick ms] [stall ms] [melodies] "
                     "[longest note and rest, ticks]\n",
                     argv[0]);
        return 2;
    }
    char program[4096];
    if (!realpath(argv[1], program)) {
        std::fprintf(stderr, "no program at %s\n", argv[1]);
        return 2;
    }
    int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    int tick = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    int stallMs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 130;
    int melodies =
        argc > 5 ? std::min(std::max(1, std::atoi(argv[5])), fortyMelodies) : fortyMelodies;
    int longest = argc > 6 ? std::max(0, std::atoi(argv[6])) : 0;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run under tools/with-testbench.sh\n");
        return 2;
    }

    NoteOnReceiver receiver;
    char folderName[] = "/tmp/te-program-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    std::string folder = folderName;
    writeFortyMelodiesPicture(folder + "/shapes.png");
    std::ofstream config(folder + "/config.ini");
    config << "image=shapes.png\ngenerator=gravity\nbpm=60\ntick=" << tick
           << "\navar=0\npvar=1000\nmidiout=none\nmidiin=no such input\noscHosts=127.0.0.1:"
           << receiver.port() << "\n";
    if (longest > 0)
        config << "maxNoteDuration=" << longest << "\nmaxPauseDuration=" << longest << "\n";
    config.close();

    std::printf("program %s\ntick %d ms, %d melodies, longest note and rest %s, %d s, load "
                "average at start %s\n",
                program, tick, melodies,
                longest > 0 ? (std::to_string(longest) + " ticks").c_str() : "as generated",
                seconds, loadAverage().c_str());
    pid_t pid = startProgram(program, folder);
    std::string window = programWindow(pid);
    if (window.empty())
        return failRun("the program's window did not show", folder, pid);
    // The analysis is done before the window shows its first frame; a moment more for it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The melodies in turn: to OSC, playing, then the next one.
    std::string keys;
    for (int i = 0; i < melodies; ++i)
        keys += " T p Down";
    if (std::system(
            ("xdotool key --window " + window + " --delay 25" + keys + " 2>/dev/null").c_str()) !=
        0)
        return failRun("xdotool failed", folder, pid);
    auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (melodiesHeard(receiver).size() < size_t(melodies) &&
           std::chrono::steady_clock::now() < waitUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    size_t playing = melodiesHeard(receiver).size();
    if (playing < size_t(melodies))
        return failRun("only " + std::to_string(playing) + " melodies play", folder, pid);

    // Measured from here: the melodies play and no key is being handled.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Aims aims;
    size_t noteOns = 0;
    bool running = measuredRun(pid, receiver, seconds, tick, false, noteOns, aims);
    if (running) {
        BusyLoops loops(2 * processors());
        std::printf("\nbeside %zu busy loops, %d s:\n", loops.size(), seconds);
        std::fflush(stdout);
        running = measuredRun(pid, receiver, seconds, tick, true, noteOns, aims);
    }
    if (!running) {
        endProgram(pid);
        return failRun("the program ended during the run", folder, -1);
    }
    std::printf("\n");
    running = stallRun(pid, receiver, tick, stallMs, aims);
    endProgram(pid);
    if (!running)
        return failRun("the program ended during the stalls", folder, -1);
    std::filesystem::remove_all(folder);
    return aims.finish();
}
