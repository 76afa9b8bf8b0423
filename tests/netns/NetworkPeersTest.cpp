#include "support/BridgeCapture.h"
#include "support/ChildProcess.h"
#include "support/OscDatagram.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/TestNetwork.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

// Instances of the real program, each in a network namespace of its own on one bridge, as on
// a local network: 198.51.100.0/24 for the instances, 203.0.113.0/24 for a foreign sender.
namespace {
constexpr int listen = 9000;

std::string node(const std::string& host) {
    return host + ":" + std::to_string(listen);
}

// The window of the instance started last: one of the program's titles (after the network
// mode when discovery is on) not seen before. In a namespace the window's process id is not
// reliable, so instances are started one at a time, each once the one before shows.
std::string newWindow() {
    static std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) {
        FILE* search = popen("xdotool search --name "
                             "'^(Tiskara Ensemble|Farnolde Music Groups) ' 2>/dev/null",
                             "r");
        char line[64];
        std::string found;
        while (search && found.empty() && std::fgets(line, sizeof line, search))
            if (std::isdigit(line[0]) && seen.insert(std::to_string(std::stoul(line))).second)
                found = std::to_string(std::stoul(line));
        if (search)
            pclose(search);
        if (!found.empty())
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

// One running instance: started on a thread of its own, ended by SIGTERM when done.
class Instance {
public:
    Instance(const std::string& space, const std::string& config) {
        folder =
            makeTempFolder("image=shapes.png\noscListen=" + std::to_string(listen) + "\n" + config);
        writeShapesPicture(folder + "/shapes.png");
        runner = std::thread([this, space] {
            result = runProgram(TestNetwork::exec(space, {TE_BINARY}), folder, 90000,
                                [this](int started) {
                                    std::lock_guard<std::mutex> guard(mutex);
                                    pid = started;
                                    known.notify_all();
                                });
        });
        std::unique_lock<std::mutex> guard(mutex);
        known.wait(guard, [this] { return pid != 0; });
        guard.unlock();
        window = newWindow();
    }
    ~Instance() { stop(); }

    // Ends the program and returns what it printed.
    const ChildResult& stop() {
        if (runner.joinable()) {
            // The window shows once the program handles the signal.
            kill(pid, SIGTERM);
            runner.join();
        }
        return result;
    }
    const std::string& getWindow() const { return window; }

private:
    std::string folder;
    std::thread runner;
    std::mutex mutex;
    std::condition_variable known;
    int pid = 0;
    std::string window;
    ChildResult result;
};

// Several windows share the display: the keys go to the one given focus first.
void pressIn(const std::string& window, const std::string& keys) {
    std::string command = "xdotool windowraise " + window + " windowfocus --sync " + window +
                          " key --window " + window + " " + keys;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// What was captured, one line a message, for a failure's report.
std::string dump(const std::vector<CapturedOsc>& seen) {
    std::string out;
    for (const CapturedOsc& c : seen)
        out += c.from + " -> " + c.to + ":" + std::to_string(c.toPort) + " " + c.message.address +
               (c.message.texts.empty() ? "" : " " + c.message.texts[0]) + "\n";
    return out;
}

// Every instance has answered every other's discovery broadcast.
bool allAnswered(const std::vector<CapturedOsc>& seen, const std::vector<std::string>& hosts) {
    for (const std::string& from : hosts)
        for (const std::string& to : hosts) {
            if (from == to)
                continue;
            bool answered = false;
            for (const CapturedOsc& c : seen)
                answered = answered || (c.from == from && c.to == to && c.toPort == listen &&
                                        c.message.address == "/te/te" &&
                                        c.message.texts == std::vector<std::string>{node(from)});
            if (!answered)
                return false;
        }
    return true;
}
} // namespace

TEST(NetworkPeers, ThreeInstancesFindEachOtherAndMirrorAKeyToEach) {
    TestNetwork network;
    BridgeCapture capture(network.hub());
    const std::vector<std::string> hosts = {"198.51.100.11", "198.51.100.12", "198.51.100.13"};
    std::vector<std::unique_ptr<Instance>> instances;
    for (const std::string& host : hosts) {
        std::string space = network.addNode(host + "/24");
        ASSERT_FALSE(space.empty());
        instances.push_back(
            std::make_unique<Instance>(space, "discovery=true\ndiscoveryInterval=500\n"));
    }
    ASSERT_TRUE(capture.waitFor([&](const auto& seen) { return allAnswered(seen, hosts); }, 60000))
        << dump(capture.all());
    // Each broadcasts its own node address to the subnet's broadcast address.
    std::vector<CapturedOsc> seen = capture.all();
    for (const std::string& host : hosts)
        EXPECT_GT(countOsc(seen, host, "198.51.100.255", listen, "/te/discovery"), 0) << host;

    // A melody key pressed on the first reaches the two others once each, with the melody id.
    std::string window = instances[0]->getWindow();
    ASSERT_FALSE(window.empty()) << instances[0]->stop().output;
    pressIn(window, "1");
    auto mirrored = [&](const std::vector<CapturedOsc>& now) {
        return countOsc(now, hosts[0], hosts[1], listen, "/te/key") > 0 &&
               countOsc(now, hosts[0], hosts[2], listen, "/te/key") > 0;
    };
    ASSERT_TRUE(capture.waitFor(mirrored, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    seen = capture.all();
    for (const std::string& to : {hosts[1], hosts[2]})
        EXPECT_EQ(countOsc(seen, hosts[0], to, listen, "/te/key"), 1) << to;
    for (const CapturedOsc& c : seen)
        if (c.message.address == "/te/key") {
            EXPECT_EQ(c.message.types, ",ii");
            EXPECT_EQ(c.message.numbers.at(0), '1');
            EXPECT_TRUE(c.message.immediateBundle);
        }
    for (auto& instance : instances) {
        const ChildResult& r = instance->stop();
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_NE(r.output.find("Listening OSC at 9000\n"), std::string::npos) << r.output;
    }
}

// A sender off the local subnets is not answered and cannot steer an instance; the same
// sender listed in "oscAllow" is answered, so the route back is there and the check is what
// drops it.
TEST(NetworkPeers, ForeignSenderIsDroppedUnlessAllowed) {
    TestNetwork network;
    BridgeCapture capture(network.hub());
    const std::string a = "198.51.100.11", b = "198.51.100.12", local = "198.51.100.20",
                      foreign = "203.0.113.7";
    std::string spaceA = network.addNode(a + "/24", {"203.0.113.0/24"});
    std::string spaceB = network.addNode(b + "/24", {"203.0.113.0/24"});
    std::string spaceLocal = network.addNode(local + "/24");
    std::string spaceForeign = network.addNode(foreign + "/24", {"198.51.100.0/24"});
    ASSERT_FALSE(spaceA.empty() || spaceB.empty() || spaceLocal.empty() || spaceForeign.empty());
    Instance instanceA(spaceA, "");
    Instance instanceB(spaceB, "oscAllow=" + foreign + "\n");
    std::unique_ptr<OscTestReceiver> foreignPeer, localPeer;
    TestNetwork::inside(
        spaceForeign, [&] { foreignPeer = std::make_unique<OscTestReceiver>(listen, "0.0.0.0"); });
    TestNetwork::inside(spaceLocal,
                        [&] { localPeer = std::make_unique<OscTestReceiver>(listen, "0.0.0.0"); });
    ASSERT_FALSE(instanceA.getWindow().empty());
    ASSERT_FALSE(instanceB.getWindow().empty());

    // The foreign sender announces itself, poses as a peer and sends a command, in rounds
    // until B (which allows it) answers: the instances may still be starting.
    ofxOscMessage key;
    key.setAddress("/te/key");
    key.addIntArg('1');
    ReceivedOsc reply;
    bool answered = false;
    for (int round = 0; round < 30 && !answered; ++round) {
        for (const std::string& to : {a, b}) {
            foreignPeer->send(oscDatagram(oscText("/te/discovery", node(foreign))), listen, to);
            foreignPeer->send(oscDatagram(oscText("/te/te", node(foreign))), listen, to);
            foreignPeer->send(oscDatagram(key), listen, to);
        }
        answered = foreignPeer->receive(reply, 500);
    }
    ASSERT_TRUE(answered) << dump(capture.all());
    EXPECT_EQ(reply.address, "/te/te");
    EXPECT_EQ(reply.texts, std::vector<std::string>{node(b)});
    localPeer->send(oscDatagram(oscText("/te/discovery", node(local))), listen, a);
    ASSERT_TRUE(localPeer->receive(reply, 10000)) << dump(capture.all());
    EXPECT_EQ(reply.address, "/te/te");
    EXPECT_EQ(reply.texts, std::vector<std::string>{node(a)});

    // A key pressed on A goes to its live local peer, never to the foreign sender.
    pressIn(instanceA.getWindow(), "1");
    ASSERT_TRUE(capture.waitFor(
        [&](const auto& seen) { return countOsc(seen, a, local, listen, "/te/key") > 0; }, 10000))
        << dump(capture.all());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<CapturedOsc> seen = capture.all();
    int fromA = 0;
    for (const CapturedOsc& c : seen)
        fromA += c.from == a && c.to == foreign;
    EXPECT_EQ(fromA, 0);

    std::string outputA = instanceA.stop().output;
    std::string refused = "OSC from 203.0.113.7 ignored: not a local or allowed sender\n";
    size_t first = outputA.find(refused);
    EXPECT_NE(first, std::string::npos) << outputA;
    EXPECT_EQ(outputA.find(refused, first + 1), std::string::npos) << outputA;
    EXPECT_EQ(instanceB.stop().output.find(refused), std::string::npos);
}
