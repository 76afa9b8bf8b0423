// A peer's message through a running instance's replicator: two instances of the real program
// (under tools/with-testbench.sh, as root), each in a network namespace of its own joined by a
// bridge (198.51.100.11 and .12), both playing the 40 melodies of a picture of 40 shapes (set
// going by keys in each window, so discovery stays off and no key is mirrored) with their
// note-ons going to a receiver on their own loopback. A peer in a third
// namespace (198.51.100.20) sends "/te/discovery" to the second instance and times the
// "/te/te" it answers: from the datagram sent to the answer received, through the receiver's
// queue, the frame that polls it and the reply. The probes come once a second at a random
// phase to the frames (the instance answers a peer once a second at most). Reports the median
// and p99, and the share of the median spent waiting for the frame: the median above the
// fastest answer, over the median.
//
//   replication_latency_bench <te executable> [probes, 120]

#include "support/BenchProgram.h"
#include "support/NoteOnReceiver.h"

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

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
#include <poll.h>
#include <random>
#include <sched.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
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

// Every melody in turn to OSC and playing. The keys are sent to the window itself, which
// need not have the focus.
bool playAll(const std::string& window) {
    std::string keys;
    for (int i = 0; i < fortyMelodies; ++i)
        keys += " T p Down";
    return !window.empty() &&
           std::system(("xdotool key --window " + window + " --delay 25" + keys + " 2>/dev/null")
                           .c_str()) == 0;
}

int heard(NoteOnReceiver& receiver) {
    std::set<int> melodies;
    for (const NoteOnArrival& n : receiver.taken())
        melodies.insert(n.melody);
    return static_cast<int>(melodies.size());
}

std::string discovery(const std::string& node) {
    char buffer[256];
    osc::OutboundPacketStream packet(buffer, sizeof buffer);
    packet << osc::BeginBundleImmediate << osc::BeginMessage("/te/discovery") << node.c_str()
           << osc::EndMessage << osc::EndBundle;
    return std::string(packet.Data(), packet.Size());
}

// The next "/te/te" on fd within timeoutMs, stamped when read; -1 when none came.
int64_t awaitAnswer(int fd, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[2048];
    while (true) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count());
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0 || poll(&pfd, 1, left) <= 0)
            return -1;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        int64_t at = steadyNowNs();
        try {
            osc::ReceivedPacket packet(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (packet.IsBundle()) {
                osc::ReceivedBundle bundle(packet);
                if (bundle.ElementCount() > 0 &&
                    std::string(osc::ReceivedMessage(*bundle.ElementsBegin()).AddressPattern()) ==
                        "/te/te")
                    return at;
            }
        } catch (const std::exception&) {
        }
    }
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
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
    int probes = argc > 2 ? std::max(10, std::atoi(argv[2])) : 120;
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
            << "image=shapes.png\ngenerator=gravity\nbpm=60\ntick=100\navar=0\npvar=1000\n"
               "midiout=none\nmidiin=no such input\noscHosts=127.0.0.1:"
            << notes[i]->port() << "\noscListen=9000\n";
        pids.push_back(startProgram(program, folders.back(), nodes[i]));
        windows.push_back(newWindow(windows));
    }
    int fd = -1;
    inside(nodes[2], [&] {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(9100);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9000);
    inet_pton(AF_INET, b.c_str(), &to.sin_addr);
    std::string probe = discovery(peer + ":9100");

    // Both playing every melody before the first probe.
    // The two analyses of the picture are done a moment after the windows show.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    for (const std::string& window : windows)
        if (!playAll(window))
            std::fprintf(stderr, "keys not sent to the window %s\n", window.c_str());
    for (int i = 0;
         i < 200 && (heard(*notes[0]) < fortyMelodies || heard(*notes[1]) < fortyMelodies); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("melodies playing: first %d, second %d\n", heard(*notes[0]), heard(*notes[1]));
    long notesBefore[2] = {static_cast<long>(notes[0]->taken().size()),
                           static_cast<long>(notes[1]->taken().size())};

    std::mt19937 random(14122026);
    std::vector<double> ms;
    int lost = 0;
    for (int i = 0; i < probes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 + random() % 100));
        int64_t sent = steadyNowNs();
        sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        int64_t answered = awaitAnswer(fd, 1000);
        if (answered < 0)
            ++lost;
        else
            ms.push_back((answered - sent) / 1e6);
    }
    long notesDuring[2] = {static_cast<long>(notes[0]->taken().size()) - notesBefore[0],
                           static_cast<long>(notes[1]->taken().size()) - notesBefore[1]};
    for (pid_t pid : pids)
        endProgram(pid);
    close(fd);
    if (ms.empty()) {
        std::fprintf(stderr, "no answers; program output in %s/te.log\n", folders[1].c_str());
        return 1;
    }
    double fastest = *std::min_element(ms.begin(), ms.end());
    double median = percentile(ms, 0.5);
    std::printf("probes %d, answered %zu, lost %d; note-ons meanwhile: first %ld, second %ld\n",
                probes, ms.size(), lost, notesDuring[0], notesDuring[1]);
    std::printf("datagram to answer, ms: min %.2f  median %.2f  p90 %.2f  p99 %.2f  max %.2f\n",
                fastest, median, percentile(ms, 0.9), percentile(ms, 0.99),
                *std::max_element(ms.begin(), ms.end()));
    std::printf("frame share of the median: %.0f%% (%.2f ms waiting for the frame's poll)\n",
                100 * (median - fastest) / median, median - fastest);
    std::printf("aim: p99 within 102 ms: %s\n", percentile(ms, 0.99) <= 102 ? "met" : "missed");
    return 0;
}
