// A peer's keys to a running program while other senders flood its OSC port. The real
// executable runs in its window (under tools/with-testbench.sh) on a picture of 40 shapes, all
// 40 melodies playing to an OSC port of this benchmark on loopback, its OSC receiver on a free
// port of 127.0.0.1. A well-behaved peer on loopback pauses one of five melodies
// ("/te/melody/pause"), then presses 'p' for it ("/te/key" 112 with the melody id) and times the
// melody's first "/te/note/on": from the datagram sent to that note-on leaving the program.
// Three phases of the same length, side by side:
// - quiet: the peer alone;
// - integers: two more local processes send datagrams of about 48 KB to the program's port as
//   fast as they can, each a single message of 9,800 integers to an address the program does
//   not know (it writes such a message on the console);
// - bundles: the same with bundles of 1,750 small messages (a play of a melody that does not
//   exist, which the program shows and ignores).
// For each phase: the keys sent, how many took effect (the melody switched on within 3 s), the
// key-to-note times, the grid of the 35 melodies no key touches (their notes against the
// melody player's pass deadlines; how many notes they play changes over a run whatever comes
// in, so the counts of the phases differ; and the notes they lost, doubled and skipped) and
// the program's peak resident memory above its resident memory at the phase's start (the peak
// is reset then through /proc/<pid>/clear_refs).
// Aims: under each flood a peak growth of at most 64 MB, and every key taking effect. Exits with
// status 1 when one is missed.
//
//   osc_flood_bench <te executable> [seconds per phase, 15]

#include "support/Aims.h"
#include "support/BenchProgram.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/PassGrid.h"
#include "support/PeerKeys.h"

#include <osc/OscOutboundPacketStream.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <netinet/in.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int tickMs = 100;     // the melody player's tick in the program's settings
constexpr int keyMelodies = 5;  // the melodies the peer's keys pause and play
constexpr int noMelody = 99999; // a melody id the program does not have

// A datagram of about 48 KB: one message of many integers, to an address the program does not
// know (it writes such a message on the console).
std::string manyIntegers() {
    return oscIntBundle("/te/flood", std::vector<int>(9800, 0));
}

// A datagram of about 48 KB: a bundle of many small messages.
std::string manyMessages() {
    std::vector<char> buffer(49152);
    osc::OutboundPacketStream packet(buffer.data(), buffer.size());
    packet << osc::BeginBundleImmediate;
    for (int i = 0; i < 1750; ++i)
        packet << osc::BeginMessage("/te/melody/play") << static_cast<osc::int32>(noMelody)
               << osc::EndMessage;
    packet << osc::EndBundle;
    return std::string(packet.Data(), packet.Size());
}

sockaddr_in loopback(int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

// A process that sends the datagram to 127.0.0.1:port as fast as it can for the given time;
// it writes how many it sent to the pipe.
struct Flooder {
    pid_t pid = -1;
    int countPipe = -1;

    Flooder(const std::string& datagram, int port, int seconds) {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        std::fflush(stdout);
        pid = fork();
        if (pid == 0) {
            close(ends[0]);
            int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in to = loopback(port);
            long sent = 0;
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (std::chrono::steady_clock::now() < end)
                for (int i = 0; i < 64; ++i)
                    sent += sendto(fd, datagram.data(), datagram.size(), 0,
                                   reinterpret_cast<sockaddr*>(&to), sizeof to) > 0;
            if (write(ends[1], &sent, sizeof sent) != sizeof sent)
                _exit(1);
            _exit(0);
        }
        close(ends[1]);
        countPipe = ends[0];
    }
    // Waits for the end of its time; how many datagrams it sent.
    long finish() {
        long sent = 0;
        if (countPipe >= 0 && read(countPipe, &sent, sizeof sent) != sizeof sent)
            sent = 0;
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        if (countPipe >= 0)
            close(countPipe);
        return sent;
    }
};

// A line of /proc/<pid>/status, in kB; -1 when missing.
long statusKb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// Datagrams the kernel dropped for want of room at the UDP socket bound to port on this host.
long udpDrops(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    long drops = 0;
    while (std::getline(table, line)) {
        // "sl: address:port remote:port ..." and the drops last.
        std::istringstream fields(line);
        std::string slot, local, field, last;
        fields >> slot >> local;
        while (fields >> field)
            last = field;
        size_t colon = local.find(':');
        if (colon != std::string::npos && std::stol(local.substr(colon + 1), nullptr, 16) == port)
            drops += std::atol(last.c_str());
    }
    return drops;
}

// Resets the process's peak resident memory to its resident memory now.
bool resetPeak(pid_t pid) {
    std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
    clear << "5" << std::flush;
    return clear.good();
}

struct Phase {
    Phase(const char* name, std::string flood) : name(name), flood(std::move(flood)) {}

    const char* name;
    std::string flood; // what two processes send meanwhile; nothing when empty
    int keys = 0, tookEffect = 0, notPaused = 0;
    std::vector<double> keyToNoteMs;
    long residentKb = 0, peakKb = 0;
    double seconds = 0;
    long noteDrops = 0; // note-ons and other messages the benchmark's socket could not take
    std::vector<NoteOnArrival> otherNotes; // of the melodies no key touches
    long flooded = 0;                      // datagrams sent by both
};

// The peer's keys for the given time, one melody after the other.
void pressKeys(Phase& phase, NoteOnReceiver& notes, const std::vector<int>& melodies, int port,
               int seconds, std::mt19937& random) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = loopback(port);
    auto send = [&](const std::string& datagram) {
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        int melody = melodies[static_cast<size_t>(i) % melodies.size()];
        size_t before = notes.tracks().size();
        send(oscIntBundle("/te/melody/pause", {melody}));
        if (awaitSwitch(notes, before, melody, false, 3000) < 0) {
            ++phase.notPaused;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300000 + random() % 100000));
        before = notes.tracks().size();
        int64_t sent = steadyNowNs();
        send(oscIntBundle("/te/key", {'p', melody}));
        ++phase.keys;
        int64_t switched = awaitSwitch(notes, before, melody, true, 3000);
        if (switched < 0) {
            send(oscIntBundle("/te/melody/play", {melody}));
            continue;
        }
        ++phase.tookEffect;
        for (int waited = 0; waited < 2000; waited += 10) {
            std::vector<NoteOnArrival> all = notes.taken();
            auto note = std::find_if(all.begin(), all.end(), [&](const NoteOnArrival& n) {
                return n.melody == melody && n.atNs >= switched;
            });
            if (note != all.end()) {
                phase.keyToNoteMs.push_back((note->atNs - sent) / 1e6);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    close(fd);
}

void runPhase(Phase& phase, pid_t pid, NoteOnReceiver& notes, const std::vector<int>& melodies,
              int port, int seconds, std::mt19937& random) {
    size_t notesBefore = notes.taken().size();
    long dropsBefore = udpDrops(notes.port());
    auto start = std::chrono::steady_clock::now();
    if (!resetPeak(pid))
        std::fprintf(stderr, "cannot reset the peak memory of %d\n", pid);
    phase.residentKb = statusKb(pid, "VmRSS");
    std::vector<Flooder> flooders;
    for (int i = 0; i < 2 && !phase.flood.empty(); ++i)
        flooders.emplace_back(phase.flood, port, seconds);
    pressKeys(phase, notes, melodies, port, seconds, random);
    for (Flooder& flooder : flooders)
        phase.flooded += flooder.finish();
    phase.peakKb = statusKb(pid, "VmHWM");
    phase.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    phase.noteDrops = udpDrops(notes.port()) - dropsBefore;
    std::vector<NoteOnArrival> all = notes.taken();
    std::set<int> touched(melodies.begin(), melodies.end());
    for (size_t i = notesBefore; i < all.size(); ++i)
        if (!touched.count(all[i].melody))
            phase.otherNotes.push_back(all[i]);
}

std::string spread(const std::vector<double>& v) {
    if (v.empty())
        return "none";
    char text[128];
    std::snprintf(text, sizeof text, "median %7.1f  p99 %7.1f  max %7.1f", percentile(v, 0.5),
                  percentile(v, 0.99), *std::max_element(v.begin(), v.end()));
    return text;
}

// Sums the program's own drop reports.
void printDropReports(const std::string& log) {
    std::ifstream in(log);
    std::string line;
    long dropped = 0;
    int lines = 0;
    const std::string mark = "OSC input full: ";
    while (std::getline(in, line))
        if (line.compare(0, mark.size(), mark) == 0) {
            dropped += std::atol(line.c_str() + mark.size());
            ++lines;
        }
    std::printf("program's drop reports: %d lines, %ld datagrams\n", lines, dropped);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <te executable> [seconds per phase]\n", argv[0]);
        return 2;
    }
    char program[4096];
    if (!realpath(argv[1], program) || !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs the program and a display (tools/with-testbench.sh)\n");
        return 2;
    }
    int seconds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 15;
    std::signal(SIGPIPE, SIG_IGN);

    NoteOnReceiver notes;
    char folderName[] = "/tmp/te-flood-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    std::string folder = folderName;
    writeFortyMelodiesPicture(folder + "/shapes.png");
    int port = 0;
    {
        // A free port of loopback for the program's receiver.
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = loopback(0);
        socklen_t size = sizeof local;
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
            port = ntohs(local.sin_port);
        close(fd);
    }
    std::ofstream(folder + "/config.ini")
        << "image=shapes.png\ngenerator=gravity\nbpm=60\ntick=" << tickMs
        << "\navar=0\npvar=1000\nmidiout=none\nmidiin=no such input\noscHosts=127.0.0.1:"
        << notes.port() << "\noscListen=" << port << "\n";
    std::printf("program %s, %d s a phase, load average at start %s\n", program, seconds,
                loadAverage().c_str());
    pid_t pid = startProgram(program, folder);
    std::string window = programWindow(pid);
    if (window.empty())
        return failRun("the program's window did not show", folder, pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!playAllMelodies(window, fortyMelodies))
        return failRun("xdotool failed", folder, pid);
    std::set<int> heard;
    for (int i = 0; i < 200 && heard.size() < fortyMelodies; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const NoteOnArrival& n : notes.taken())
            heard.insert(n.melody);
    }
    if (heard.size() < fortyMelodies)
        return failRun("only " + std::to_string(heard.size()) + " melodies play", folder, pid);
    std::vector<int> melodies(heard.begin(), std::next(heard.begin(), keyMelodies));

    std::mt19937 random(15122026);
    std::vector<Phase> phases = {
        {"quiet", ""}, {"integers", manyIntegers()}, {"bundles", manyMessages()}};
    for (Phase& phase : phases)
        runPhase(phase, pid, notes, melodies, port, seconds, random);
    // What the program holds a moment after the floods.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long residentAfter = statusKb(pid, "VmRSS");
    bool running = waitpid(pid, nullptr, WNOHANG) == 0;
    endProgram(pid);
    if (!running)
        return failRun("the program ended during the run", folder, -1);

    std::printf("load average at end %s\n", loadAverage().c_str());
    auto row = [&](const char* what, const std::function<std::string(const Phase&)>& cell) {
        std::printf("%-34s", what);
        for (const Phase& phase : phases)
            std::printf(" %-40s", cell(phase).c_str());
        std::printf("\n");
    };
    auto number = [](double value, const char* format) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    row("", [](const Phase& p) { return std::string(p.name); });
    row("flood datagrams sent (both)", [&](const Phase& p) {
        return p.flood.empty()
                   ? "-"
                   : std::to_string(p.flooded) + " of " + std::to_string(p.flood.size()) + " bytes";
    });
    row("keys sent", [](const Phase& p) { return std::to_string(p.keys); });
    row("keys that took effect", [](const Phase& p) { return std::to_string(p.tookEffect); });
    row("pauses that did not", [](const Phase& p) { return std::to_string(p.notPaused); });
    row("key to note, ms", [](const Phase& p) { return spread(p.keyToNoteMs); });
    row("resident at start, MB",
        [&](const Phase& p) { return number(p.residentKb / 1024.0, "%.0f"); });
    row("peak growth, MB",
        [&](const Phase& p) { return number((p.peakKb - p.residentKb) / 1024.0, "%.1f"); });
    row("grid |deviation| med/p99/max, ms", [](const Phase& p) {
        PassGrid grid(p.otherNotes, tickMs);
        char text[64];
        std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f", grid.medianAbsMs, grid.p99AbsMs,
                      grid.maxAbsMs);
        return std::string(text);
    });
    row("grid notes lost/doubled/skipped", [](const Phase& p) {
        PassGrid grid(p.otherNotes, tickMs);
        return std::to_string(grid.lost) + " / " + std::to_string(grid.doubled) + " / " +
               std::to_string(grid.skipped);
    });
    row("notes of the untouched melodies",
        [](const Phase& p) { return std::to_string(p.otherNotes.size()); });
    row("phase, s", [&](const Phase& p) { return number(p.seconds, "%.1f"); });
    row("dropped at the benchmark's port",
        [](const Phase& p) { return std::to_string(p.noteDrops); });
    std::printf("resident 2 s after the floods: %ld MB\n", residentAfter / 1024);
    printDropReports(folder + "/te.log");
    bool small = true, taken = true;
    for (size_t i = 1; i < phases.size(); ++i) {
        small = small && phases[i].peakKb - phases[i].residentKb <= 64 * 1024;
        taken = taken && phases[i].tookEffect == phases[i].keys && phases[i].notPaused == 0;
    }
    Aims aims;
    aims.judge(small, "peak growth under each flood at most 64 MB");
    aims.judge(taken, "every key takes effect under each flood");
    std::filesystem::remove_all(folder);
    return aims.finish();
}
