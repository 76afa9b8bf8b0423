// A peer's key through a running instance's replicator to the note it makes: two instances of
// the real program (under tools/with-testbench.sh, as root), each in a network namespace of its
// own joined by a bridge (198.51.100.11 and .12), both playing the 40 melodies of a picture of
// 40 shapes (set going by keys in each window, so discovery stays off and no key is mirrored)
// with their note-ons and track switches going to a receiver on their own loopback. A peer in a
// third namespace (198.51.100.20, on the instances' subnet, so an allowed sender) pauses one
// melody of the second instance ("/te/melody/pause", as a peer's 'p' on a playing melody
// arrives), then presses 'p' for it ("/te/key" 112 with the melody id) and times the melody's
// first "/te/note/on": from the datagram sent to that note-on leaving the instance.
//
// The key sets the melody playing in the frame that polls the receiver, which sends the
// melody's "/te/track/on" at once; the next melody player pass (one tick, 100 ms, apart) plays
// its next note. So each delay is split at that track switch and at the pass's first note-on:
// the frame's leg (datagram to the switch: waiting for the frame's poll, 10 frames a second),
// the pass wait (the switch to the first note-on of the pass that played the melody) and the
// note's place in its pass. The aim holds for the delay without the pass wait: its p99 within a
// tick and 2 ms (the benchmark exits with status 1 when it is missed). The frame share
// is the median frame leg above the fastest one: the time spent waiting for the poll.
// The keys come at a random phase to the frames, each to the next melody in turn, so every
// melody is paused for about half a second once in a while.
//
//   replication_latency_bench <te executable> [probes, 200]

#include "support/Aims.h"
#include "support/BenchProgram.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/PeerKeys.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sched.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int tickMs = 100; // the melody player's tick in the programs' settings
const std::string prefix = "tebench" + std::to_string(getpid()) + "-";
std::vector<std::string> spaces;

void sh(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

void removeNetwork() {
    for (auto s = spaces.rbegin(); s != spaces.rend(); ++s)
        sh("ip netns delete " + *s);
    spaces.clear();
}

// The hub namespace with the bridge, then one namespace per address, each with eth0 on it.
std::vector<std::string> makeNetwork(const std::vector<std::string>& addresses) {
    std::string hub = prefix + "hub";
    sh("ip netns add " + hub);
    spaces.push_back(hub);
    sh("ip -n " + hub + " link add br0 type bridge");
    sh("ip -n " + hub + " link set br0 up");
    std::vector<std::string> nodes;
    for (size_t i = 0; i < addresses.size(); ++i) {
        std::string name = prefix + std::to_string(i + 1), port = "p" + std::to_string(i + 1);
        sh("ip netns add " + name);
        spaces.push_back(name);
        sh("ip -n " + hub + " link add " + port + " type veth peer name eth0 netns " + name);
        sh("ip -n " + hub + " link set " + port + " master br0 up");
        sh("ip -n " + name + " addr add " + addresses[i] + "/24 brd + dev eth0");
        sh("ip -n " + name + " link set eth0 up");
        sh("ip -n " + name + " link set lo up");
        nodes.push_back(name);
    }
    return nodes;
}

// Runs fn on a thread inside the namespace: sockets made there stay there.
void inside(const std::string& name, const std::function<void()>& fn) {
    std::thread([&] {
        int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && setns(fd, CLONE_NEWNET) == 0)
            fn();
        if (fd >= 0)
            close(fd);
    }).join();
}

// The window of the program started last: the one of the program's title not in known. The
// programs run in namespaces, where the window's process id is not reliable, so each is started
// once the window of the one before shows.
std::string newWindow(const std::vector<std::string>& known) {
    for (int i = 0; i < 300; ++i) {
        std::string found =
            commandOutput("xdotool search --name '^Tiskara Ensemble' 2>/dev/null") + "\n";
        for (size_t at = 0, end; (end = found.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string id = found.substr(at, end - at);
            if (!id.empty() && std::find(known.begin(), known.end(), id) == known.end())
                return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

int heard(NoteOnReceiver& receiver) {
    std::set<int> melodies;
    for (const NoteOnArrival& n : receiver.taken())
        melodies.insert(n.melody);
    return static_cast<int>(melodies.size());
}

// One key's delays, ms.
struct Delays {
    double total;    // datagram sent to the melody's note-on
    double frame;    // datagram to the melody's track switch
    double passWait; // the switch to the first note-on of the pass that played the melody
    double inPass;   // that first note-on to the melody's
};

// The melody's first note-on at or after the switch, and the pass it came in: the earliest
// note-on of any melody within half a tick before it (and after the switch). False when the
// melody made no note within timeoutMs, or made one before the switch (it was not paused).
bool awaitNote(NoteOnReceiver& receiver, int melody, int64_t sent, int64_t switched, int timeoutMs,
               Delays& delays) {
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        std::vector<NoteOnArrival> notes = receiver.taken();
        auto note = std::find_if(notes.begin(), notes.end(), [&](const NoteOnArrival& n) {
            return n.melody == melody && n.atNs >= sent;
        });
        if (note == notes.end()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (note->atNs < switched)
            return false;
        int64_t pass = note->atNs;
        for (const NoteOnArrival& n : notes)
            if (n.atNs >= std::max(switched, note->atNs - tickMs * 500000) && n.atNs < pass)
                pass = n.atNs;
        delays = {(note->atNs - sent) / 1e6, (switched - sent) / 1e6, (pass - switched) / 1e6,
                  (note->atNs - pass) / 1e6};
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <te executable> [probes]\n", argv[0]);
        return 2;
    }
    char program[4096];
    if (!realpath(argv[1], program) || !std::getenv("DISPLAY") || geteuid() != 0) {
        std::fprintf(stderr, "needs the program, a display (tools/with-testbench.sh) and root\n");
        return 2;
    }
    int probes = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    std::atexit(removeNetwork);
    std::signal(SIGINT, [](int) { std::exit(130); });

    const std::string a = "198.51.100.11", b = "198.51.100.12", peer = "198.51.100.20";
    std::vector<std::string> nodes = makeNetwork({a, b, peer});
    std::vector<std::unique_ptr<NoteOnReceiver>> notes(2);
    std::vector<pid_t> pids;
    std::vector<std::string> folders;
    std::vector<std::string> windows;
    for (int i = 0; i < 2; ++i) {
        inside(nodes[i], [&] { notes[i] = std::make_unique<NoteOnReceiver>(); });
        char folderName[] = "/tmp/te-replication-bench-XXXXXX";
        if (!mkdtemp(folderName))
            return 1;
        folders.push_back(folderName);
        writeFortyMelodiesPicture(folders.back() + "/shapes.png");
        std::ofstream(folders.back() + "/config.ini")
            << "image=shapes.png\ngenerator=gravity\nbpm=60\ntick=" << tickMs
            << "\navar=0\npvar=1000\n"
               "midiout=none\nmidiin=no such input\noscHosts=127.0.0.1:"
            << notes[i]->port() << "\noscListen=9000\n";
        pids.push_back(startProgram(program, folders.back(), nodes[i]));
        windows.push_back(newWindow(windows));
    }
    int fd = -1;
    inside(nodes[2], [&] { fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9000);
    inet_pton(AF_INET, b.c_str(), &to.sin_addr);
    auto send = [&](const std::string& datagram) {
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
    };

    // Both playing every melody before the first key.
    // The two analyses of the picture are done a moment after the windows show.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    for (const std::string& window : windows)
        if (!playAllMelodies(window, fortyMelodies))
            std::fprintf(stderr, "keys not sent to the window %s\n", window.c_str());
    for (int i = 0;
         i < 200 && (heard(*notes[0]) < fortyMelodies || heard(*notes[1]) < fortyMelodies); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("melodies playing: first %d, second %d\n", heard(*notes[0]), heard(*notes[1]));
    std::set<int> melodies;
    for (const NoteOnArrival& n : notes[1]->taken())
        melodies.insert(n.melody);
    std::vector<int> ids(melodies.begin(), melodies.end());
    if (ids.empty()) {
        for (pid_t pid : pids)
            endProgram(pid);
        std::fprintf(stderr, "no melody plays; program output in %s/te.log\n", folders[1].c_str());
        return 1;
    }
    std::string loadBefore = loadAverage();
    long notesBefore = static_cast<long>(notes[0]->taken().size());
    long notesSecond = 0;

    std::mt19937 random(14122026);
    std::vector<Delays> delays;
    int unpaused = 0, lost = 0;
    for (int i = 0; i < probes; ++i) {
        int melody = ids[static_cast<size_t>(i) % ids.size()];
        notesSecond += static_cast<long>(notes[1]->taken().size());
        notes[1]->clear();
        send(oscIntBundle("/te/melody/pause", {melody}));
        if (awaitSwitch(*notes[1], 0, melody, false, 2000) < 0) {
            ++unpaused;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300000 + random() % 100000));
        size_t switchesBefore = notes[1]->tracks().size();
        int64_t sent = steadyNowNs();
        send(oscIntBundle("/te/key", {'p', melody}));
        int64_t switched = awaitSwitch(*notes[1], switchesBefore, melody, true, 2000);
        Delays d;
        if (switched >= 0 && awaitNote(*notes[1], melody, sent, switched, 2000, d))
            delays.push_back(d);
        else
            ++lost;
        // A melody the key did not set going plays again.
        send(oscIntBundle("/te/melody/play", {melody}));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    long notesDuring[2] = {static_cast<long>(notes[0]->taken().size()) - notesBefore,
                           notesSecond + static_cast<long>(notes[1]->taken().size())};
    std::string loadAfter = loadAverage();
    for (pid_t pid : pids)
        endProgram(pid);
    close(fd);
    if (delays.empty()) {
        std::fprintf(stderr, "no key took effect; program output in %s/te.log\n",
                     folders[1].c_str());
        return 1;
    }
    std::vector<double> total, frame, passWait, inPass, withoutPass;
    for (const Delays& d : delays) {
        total.push_back(d.total);
        frame.push_back(d.frame);
        passWait.push_back(d.passWait);
        inPass.push_back(d.inPass);
        withoutPass.push_back(d.total - d.passWait);
    }
    std::printf("keys %d, took effect %zu, not paused first %d, lost %d; note-ons meanwhile: "
                "first %ld, second %ld\n",
                probes, delays.size(), unpaused, lost, notesDuring[0], notesDuring[1]);
    std::printf("load average: at start %s, at end %s\n", loadBefore.c_str(), loadAfter.c_str());
    printSpread("datagram to note-on, ms:", total);
    printSpread("  datagram to track switch (frame), ms:", frame);
    printSpread("  switch to the pass's first note, ms:", passWait);
    printSpread("  that note to the melody's, ms:", inPass);
    printSpread("datagram to note-on, no pass wait, ms:", withoutPass);
    double fastest = *std::min_element(frame.begin(), frame.end());
    double waiting = percentile(frame, 0.5) - fastest;
    std::printf("frame share: %.2f ms of the median waiting for the frame's poll, %.0f%% of the "
                "median without the pass wait, %.0f%% of the whole median\n",
                waiting, 100 * waiting / percentile(withoutPass, 0.5),
                100 * waiting / percentile(total, 0.5));
    Aims aims;
    aims.judge(percentile(withoutPass, 0.99) <= tickMs + 2,
               "p99 without the pass wait within %d ms (%.2f)", tickMs + 2,
               percentile(withoutPass, 0.99));
    return aims.finish();
}
