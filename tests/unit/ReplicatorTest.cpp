#include "remote/Replicator.h"
#include "engine/PeerText.h"
#include "platform/ofClock.h"
#include "remote/NodeAddress.h"
#include "remote/ReplicatorApp.h"
#include "remote/SenderCheck.h"
#include "support/ChildProcess.h"
#include "support/OscDatagram.h"
#include "support/OscTestReceiver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
std::unique_ptr<Replicator> started(const std::string& config) {
    ofxIniSettings settings;
    settings.parse(config);
    auto replicator = std::make_unique<Replicator>();
    CaptureStdout();
    replicator->init(nullptr, settings);
    GetCapturedStdout();
    return replicator;
}

// Runs the replicator's frame work until the peer receives something (true) or timeoutMs.
bool pump(Replicator& replicator, OscTestReceiver& peer, ReceivedOsc& got, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        replicator.invoke();
        if (peer.receive(got, 10))
            return true;
    }
    return false;
}

std::vector<std::string> lines(const std::vector<std::string>& v) {
    return v;
}

// A child in a network namespace of its own with loopback up: discovery there broadcasts to
// 127.0.0.255 and reaches nothing outside.
void isolate() {
    if (unshare(CLONE_NEWNET) != 0)
        endChild(90);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    ioctl(fd, SIOCGIFFLAGS, &request);
    request.ifr_flags |= IFF_UP;
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        endChild(91);
    close(fd);
}

class ReplicatorTest : public testing::Test {
protected:
    void SetUp() override {
        port = freeUdpPort();
        replicator = started("oscListen=" + std::to_string(port) + "\n");
        node = "127.0.0.1:" + std::to_string(peer.port());
    }
    int port = 0;
    OscTestReceiver peer;
    std::string node;
    std::unique_ptr<Replicator> replicator;
};
} // namespace

TEST(NodeAddress, OnlyDottedIPv4AndAPort) {
    const std::pair<const char*, bool> cases[] = {
        {"198.51.100.7:9000", true},
        {"198.51.100.7:65535", true},
        {"198.51.100.7:1", true},
        {"198.51.100.7:0", false},
        {"198.51.100.7:65536", false},
        {"198.51.100.7:", false},
        {"198.51.100.7", false},
        {"localhost:9000", false},
        {"198.51.100:9000", false},
        {"198.51.100.7:90a", false},
        {"198.51.100.7:9000:1", false},
        {"", false},
        {":9000", false},
        {"198.51.100.7: 9000", false},
        {"1.2.3.256:9000", false},
    };
    for (const auto& [text, valid] : cases) {
        NodeAddress node;
        EXPECT_EQ(NodeAddress::parse(text, node), valid) << text;
        if (valid) {
            EXPECT_EQ(node.toString(), text);
        }
    }
}

TEST(SenderCheck, LocalAndListedSendersPassOthersAreReportedOnceAMinute) {
    ofManualClock clock(1000);
    ofSetClock(&clock);
    LocalNetwork network;
    SenderCheck check(network);
    CaptureStdout();
    check.allowList(" 203.0.113.5 ,not-an-address,,203.0.113.300");
    EXPECT_EQ(GetCapturedStdout(), "oscAllow: not an IPv4 address: not-an-address\n"
                                   "oscAllow: not an IPv4 address: 203.0.113.300\n");
    CaptureStdout();
    EXPECT_TRUE(check.accepts("127.0.0.1", false));
    EXPECT_TRUE(check.accepts("203.0.113.5", false));
    EXPECT_TRUE(check.accepts("203.0.113.9", true));
    EXPECT_FALSE(check.accepts("203.0.113.9", false));
    EXPECT_FALSE(check.accepts("203.0.113.9", false));
    EXPECT_FALSE(check.accepts("203.0.113.10", false));
    clock.advance(SenderCheck::reportEveryMs);
    EXPECT_FALSE(check.accepts("203.0.113.9", false));
    EXPECT_FALSE(check.accepts("not an address", false));
    std::string refused = "ignored: not a local or allowed sender\n";
    EXPECT_EQ(GetCapturedStdout(), "OSC from 203.0.113.9 " + refused + "OSC from 203.0.113.10 " +
                                       refused + "OSC from 203.0.113.9 " + refused);
    ofSetClock(nullptr);
}

TEST_F(ReplicatorTest, AnswersADiscoveryOnceASecondAndRecordsTheSourceAsPeer) {
    // The record names the datagram's source and the announced port, not the announced host.
    peer.send(oscDatagram(oscText("/te/discovery", "10.9.8.7:" + std::to_string(peer.port()))),
              port);
    ReceivedOsc reply;
    ASSERT_TRUE(pump(*replicator, peer, reply, 3000));
    EXPECT_EQ(reply.address, "/te/te");
    EXPECT_EQ(reply.texts, std::vector<std::string>{replicator->myAddress()});
    EXPECT_EQ(replicator->getSenders(true), lines({node + " ? 0 sec"}));
    EXPECT_TRUE(replicator->getSenders(false).empty());
    peer.send(oscDatagram(oscText("/te/discovery", node)), port);
    EXPECT_FALSE(pump(*replicator, peer, reply, 300)) << reply.address;
}

TEST_F(ReplicatorTest, IgnoresDiscoveryNamingItselfNothingOrAnInvalidAddress) {
    ofxOscMessage number;
    number.setAddress("/te/discovery");
    number.addIntArg(9000);
    ofxOscMessage none;
    none.setAddress("/te/te");
    std::string me = "127.0.0.1:" + std::to_string(port);
    const ofxOscMessage cases[] = {
        oscText("/te/discovery", replicator->myAddress()),
        oscText("/te/discovery", me),
        oscText("/te/discovery", ""),
        oscText("/te/discovery", "localhost:" + std::to_string(peer.port())),
        oscText("/te/discovery", "127.0.0.1:0"),
        oscText("/te/discovery", "127.0.0.1:70000"),
        oscText("/te/tec", "127.0.0.1"),
        oscText("/te/te", node + ":1"),
        number,
        none,
    };
    for (const ofxOscMessage& m : cases) {
        peer.send(oscDatagram(m), port);
        ReceivedOsc reply;
        EXPECT_FALSE(pump(*replicator, peer, reply, 150)) << m.getArgAsString(0);
        EXPECT_TRUE(replicator->getSenders(true).empty()) << m.getArgAsString(0);
    }
}

TEST_F(ReplicatorTest, ControlNodeThenPlainPeer) {
    ReceivedOsc unused;
    peer.send(oscDatagram(oscText("/te/tec", node)), port);
    pump(*replicator, peer, unused, 200);
    EXPECT_EQ(replicator->getSenders(false), lines({node + " TE Control 0 sec"}));
    peer.send(oscDatagram(oscText("/te/te", node)), port);
    pump(*replicator, peer, unused, 200);
    EXPECT_TRUE(replicator->getSenders(false).empty());
    EXPECT_EQ(replicator->getSenders(true), lines({node + " TE 0 sec"}));
}

TEST_F(ReplicatorTest, PeerTableHoldsAtMost64) {
    for (int i = 0; i < 70; ++i)
        peer.send(oscDatagram(oscText("/te/te", "127.0.0.1:" + std::to_string(20000 + i))), port);
    ReceivedOsc unused;
    pump(*replicator, peer, unused, 500);
    EXPECT_EQ(replicator->getSenders(true).size(), Replicator::maxPeers);
}

// The clock's first milliseconds are times like any other: a peer heard then is live, and
// once silent too long it is listed with its age, not as never seen.
TEST(Replicator, PeerHeardAtTheClocksStartIsLive) {
    for (uint64_t start : {0, 1}) {
        ofManualClock clock(start);
        ofSetClock(&clock);
        OscTestReceiver peer;
        auto replicator = started("maxAge=5000\n");
        std::string node = "127.0.0.1:" + std::to_string(peer.port());
        replicator->updateSenders(node, true, true);
        EXPECT_EQ(replicator->getSenders(false), lines({node + " TE Control 0 sec"})) << start;
        clock.advance(5000);
        EXPECT_EQ(replicator->getSenders(true),
                  lines({"--- INACTIVE ---", node + " TE Control 5 sec"}))
            << start;
        ofSetClock(nullptr);
    }
}

struct MirrorCase {
    std::function<void(Replicator&)> call;
    const char* address;
    const char* types;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

TEST(Replicator, MirrorsEachActionWithItsArgumentTypes) {
    OscTestReceiver peer;
    auto replicator = started("");
    replicator->updateSenders("127.0.0.1:" + std::to_string(peer.port()), true, false);
    const MirrorCase cases[] = {
        {[](Replicator& r) { r.key('a'); }, "/te/key", ",i", {97}, {}},
        {[](Replicator& r) { r.key('r', 3); }, "/te/key", ",ii", {114, 3}, {}},
        {[](Replicator& r) { r.key(364, -1); }, "/te/key", ",ii", {364, -1}, {}},
        {[](Replicator& r) { r.play(2); }, "/te/melody/play", ",i", {2}, {}},
        {[](Replicator& r) { r.pause(5); }, "/te/melody/pause", ",i", {5}, {}},
        {[](Replicator& r) { r.select(4); }, "/te/select", ",i", {4}, {}},
        {[](Replicator& r) { r.value(8, 0.5f, -1); }, "/te/value", ",iif", {8, -1, 0.5}, {}},
        {[](Replicator& r) { r.svalue(11, "1:3", 2); }, "/te/svalue", ",iis", {11, 2}, {"1:3"}},
        {[](Replicator& r) { r.goTo(12.5f, 7.25f); }, "/te/goto", ",ff", {12.5, 7.25}, {}},
        {[](Replicator& r) { r.midiControl(7, 100); }, "/te/midi/control", ",ii", {7, 100}, {}},
        {[](Replicator& r) { r.midiNote(false, -1, 60, 0); },
         "/te/midi/note",
         ",iiii",
         {0, 1, 60, 0},
         {}},
        // Channel number 258 is MIDI channel 2 of the second port: the peer gets channel 2.
        {[](Replicator& r) { r.midiNote(true, 258, 61, 90); },
         "/te/midi/note",
         ",iiii",
         {1, 2, 61, 90},
         {}},
        {[](Replicator& r) { r.image("a.png"); }, "/te/image", ",s", {}, {"a.png"}},
        {[](Replicator& r) { r.scale("b.scl"); }, "/te/scale", ",s", {}, {"b.scl"}},
        // Shift alone is never mirrored: the next key is what arrives.
        {[](Replicator& r) {
             r.key(0x170);
             r.key(0x172, 1);
             r.key(' ');
         },
         "/te/key",
         ",i",
         {32},
         {}},
    };
    for (const MirrorCase& c : cases) {
        c.call(*replicator);
        ReceivedOsc got;
        ASSERT_TRUE(peer.receive(got, 2000)) << c.address;
        EXPECT_TRUE(got.immediateBundle);
        EXPECT_EQ(got.address, c.address);
        EXPECT_EQ(got.types, c.types) << c.address;
        EXPECT_EQ(got.numbers, c.numbers) << c.address;
        EXPECT_EQ(got.texts, c.texts) << c.address;
    }
}

TEST(Replicator, SilentPeersGetNothingUntilHeardFromAgain) {
    ofManualClock clock(1000);
    ofSetClock(&clock);
    OscTestReceiver peer;
    auto replicator = started("maxAge=5000\n");
    std::string node = "127.0.0.1:" + std::to_string(peer.port());
    replicator->updateSenders(node, true, false);
    clock.advance(5000);
    replicator->key('a');
    ReceivedOsc got;
    EXPECT_FALSE(peer.receive(got, 200)) << got.address;
    EXPECT_EQ(replicator->getSenders(true), lines({"--- INACTIVE ---", node + " TE 5 sec"}));
    replicator->updateSenders(node, false, false);
    replicator->key('b');
    ASSERT_TRUE(peer.receive(got, 2000));
    EXPECT_EQ(got.numbers, std::vector<double>{'b'});
    ofSetClock(nullptr);
}

TEST(Replicator, SendToReachesOnePeerLiveOrNot) {
    OscTestReceiver peer;
    auto replicator = started("");
    std::string node = "127.0.0.1:" + std::to_string(peer.port());
    replicator->updateSenders(node, true, true);
    replicator->sendRouteHeader(node, "a.png", 400, 300, 3, 10.5f, 20.5f, 0x112233, 2);
    replicator->sendRoutePoint(node, 3, 1.5f, 2.5f);
    replicator->sendRoutePoint("127.0.0.1:1", 3, 1.5f, 2.5f);
    ReceivedOsc header, point, more;
    ASSERT_TRUE(peer.receive(header, 2000));
    ASSERT_TRUE(peer.receive(point, 2000));
    EXPECT_EQ(header.address, "/te/route/header");
    EXPECT_EQ(header.types, ",siiiffii");
    EXPECT_EQ(header.numbers, (std::vector<double>{400, 300, 3, 10.5, 20.5, 0x112233, 2}));
    EXPECT_EQ(point.types, ",iff");
    EXPECT_FALSE(peer.receive(more, 200));
}

// The "remote" list, in a network of the child's own: one datagram per address and port
// however many names lead there, bad items reported, this instance's own address left out.
TEST(Replicator, RemotePeersFromTheSettings) {
    ChildResult r = runInChild([] {
        isolate();
        OscTestReceiver peer;
        std::string q = std::to_string(peer.port());
        ofxIniSettings settings;
        settings.parse("oscListen=9000\ndiscovery=true\ndiscoveryInterval=40000\nremote= "
                       "127.0.0.1:" +
                       q + " ;localhost:" + q + ";; 127.0.0.1;127.0.0.1:9000;host:abc\n");
        Replicator replicator;
        replicator.init(nullptr, settings);
        replicator.key('a');
        ReceivedOsc got;
        int received = 0;
        while (peer.receive(got, 300))
            received += got.address == "/te/key";
        std::cout << "received " << received << "\n";
        for (const std::string& line : replicator.getSenders(true))
            std::cout << line << "\n";
    });
    ASSERT_TRUE(r.exited) << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* expected :
         {"Listening OSC at 9000\n", "127.0.0.1 lo\n", "excluded 127.0.0.1\n",
          "excluded 127.0.0.1:9000\n", "failed sscanf abc\n", "received 1\n",
          "--- INACTIVE ---\n127.0.0.1:"})
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n" << r.output;
    EXPECT_NE(r.output.find(" never seen\nlocalhost:"), std::string::npos) << r.output;
}

// "Listening OSC at" is said only once the port listens; for a port another socket holds only
// the failure is said.
TEST(Replicator, ListeningIsSaidOnlyOnceThePortListens) {
    ChildResult r = runInChild([] {
        isolate();
        OscTestReceiver holder(9001);
        for (const char* config : {"oscListen=9000\n", "oscListen=9001\n"}) {
            ofxIniSettings settings;
            settings.parse(config);
            Replicator replicator;
            replicator.init(nullptr, settings);
        }
    });
    ASSERT_TRUE(r.exited) << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Listening OSC at 9000\ncannot listen OSC at 9001\n");
}

namespace {
// A clock that moves by step at each read in microseconds (the frame's drain reads its time
// so), and only when told otherwise.
class SteppingClock : public ofManualClock {
public:
    SteppingClock(uint64_t startMillis, uint64_t stepMicros)
        : ofManualClock(startMillis), step(stepMicros) {}
    uint64_t elapsedMicros() override {
        setMicros(ofManualClock::elapsedMicros() + step);
        return ofManualClock::elapsedMicros();
    }

private:
    uint64_t step;
};

std::string te(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// A peer named on this machine at a port other than the replicator's own (listen): a peer
// named on that port is the replicator itself and never gets a place.
std::string otherTe(int listen, int n) {
    return te(listen + 1 + n);
}

bool hasPeer(Replicator& replicator, const std::string& node) {
    for (const std::string& line : replicator.getSenders(true))
        if (line.compare(0, node.size() + 1, node + " ") == 0)
            return true;
    return false;
}

// Runs the frame's work until the peer is in the table; false after two seconds.
bool pumpUntilPeer(Replicator& replicator, const std::string& node) {
    for (int i = 0; i < 200; ++i) {
        replicator.invoke();
        if (hasPeer(replicator, node))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

// The frame handles what fits its time budget and leaves the rest for the next frame.
TEST(Replicator, EachFrameHandlesMessagesWithinItsBudget) {
    constexpr uint64_t stepMicros = 5000; // each look at the clock: a quarter of the budget
    SteppingClock clock(1000, stepMicros);
    ofSetClock(&clock);
    int port = freeUdpPort();
    auto replicator = started("oscListen=" + std::to_string(port) + "\n");
    OscTestReceiver peer;
    constexpr int peers = 12;
    for (int i = 0; i < peers; ++i)
        peer.send(oscDatagram(oscText("/te/te", otherTe(port, i))), port);
    // All wait before the first frame, however late a loaded machine's socket thread reads them.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (replicator->waitingMessages() < static_cast<size_t>(peers) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(replicator->waitingMessages(), static_cast<size_t>(peers));
    size_t most = replicator->drainBudgetMs * 1000 / stepMicros - 1;
    size_t known = 0;
    for (int frame = 0; frame < 100 && known < peers; ++frame) {
        replicator->invoke();
        size_t now = replicator->getSenders(true).size();
        EXPECT_LE(now - known, most) << "frame " << frame;
        known = now;
    }
    EXPECT_EQ(known, static_cast<size_t>(peers));
    ofSetClock(nullptr);
}

// An application whose first command begins to load a picture.
class LoadingOnFirstCommand : public ReplicatorApp {
public:
    bool newOscMessage(ofxOscMessage& m) override {
        handled.push_back(m.getAddress());
        loading = true;
        return true;
    }
    bool isLoading() const override { return loading; }
    void publishInfo(const std::string&, ofColor, int) override {}
    void publishActivity(const std::string&, ofColor, int) override {}

    std::vector<std::string> handled;
    bool loading = false;
};

// The messages after one that begins to load a picture wait for a frame after the load.
TEST(Replicator, MessagesAfterOneThatBeginsALoadWaitForIt) {
    int port = freeUdpPort();
    ofxIniSettings settings;
    settings.parse("oscListen=" + std::to_string(port) + "\n");
    LoadingOnFirstCommand app;
    Replicator replicator;
    CaptureStdout();
    replicator.init(&app, settings);
    GetCapturedStdout();
    OscTestReceiver peer;
    peer.send(oscDatagram(oscText("/te/image", "a.png")), port);
    peer.send(oscDatagram(oscText("/te/svalue", "b")), port);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (replicator.waitingMessages() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(replicator.waitingMessages(), 2u);
    const std::vector<std::string> first = {"/te/image"};
    replicator.invoke();
    EXPECT_EQ(app.handled, first);
    replicator.invoke();
    EXPECT_EQ(app.handled, first);
    app.loading = false;
    replicator.invoke();
    EXPECT_EQ(app.handled, (std::vector<std::string>{"/te/image", "/te/svalue"}));
}

// A sender that floods the receiver's queue: the queue's newest datagrams are dropped and a
// line reports them at most once a second; a peer sending after the flood is still heard,
// though its message (with a long text after its node address) needs the room the flood took.
TEST(Replicator, FloodIsDroppedAndReportedOnceASecondAndAPeerStillHeard) {
    ofManualClock clock(1000);
    ofSetClock(&clock);
    int port = freeUdpPort();
    ofxIniSettings settings;
    settings.parse("oscListen=" + std::to_string(port) + "\n");
    Replicator replicator(16 * 1024);
    CaptureStdout();
    replicator.init(nullptr, settings);
    GetCapturedStdout();
    OscTestReceiver flooder, peer;
    auto flood = [&] {
        for (int i = 0; i < 40; ++i)
            flooder.send(oscDatagram(oscText("/flood", std::string(1000, 'x'))), port);
    };
    const std::string report = "OSC input full: ";
    for (int round = 0; round < 2; ++round) {
        flood();
        std::string node = otherTe(port, round);
        ofxOscMessage announce = oscText("/te/te", node);
        announce.addStringArg(std::string(3000, 'p'));
        peer.send(oscDatagram(announce), port);
        CaptureStdout();
        bool heard = pumpUntilPeer(replicator, node);
        std::string out = GetCapturedStdout();
        EXPECT_TRUE(heard) << "round " << round << ", listening at " << port << ", waiting "
                           << replicator.waitingMessages();
        // The first flood is reported at once, the second not within the same second.
        EXPECT_EQ(countOf(out, report), round == 0 ? 1 : 0) << out;
        EXPECT_EQ(countOf(out, " datagrams dropped\n"), round == 0 ? 1 : 0) << out;
        clock.advance(500);
    }
    CaptureStdout();
    replicator.invoke();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(countOf(out, report), 1) << out;
    ofSetClock(nullptr);
}

struct TableCase {
    const char* what;
    int64_t at;    // ms on the program clock
    int port;      // the peer that announces itself
    bool recorded; // it gets a place
    int gone;      // the port of the peer whose place it takes; 0 = none
};

// A full table: 2 peers from the settings, one heard from once at 999 ms and the other never,
// and 62 heard from at 1000 ms and after, one a millisecond (maxAge 5000 ms). The peers from
// the settings keep their places, though one of them was silent longest.
TEST(Replicator, AFullTableGivesTheStalestPlaceToANewPeer) {
    ofManualClock clock(999);
    ofSetClock(&clock);
    OscTestReceiver first;
    auto replicator =
        started("discovery=true\ndiscoveryInterval=1000\nmaxAge=5000\nremote=127.0.0.1:30001;"
                "127.0.0.1:30002\n");
    replicator->updateSenders("127.0.0.1:30001", true, false);
    clock.set(1000);
    std::vector<std::string> heard;
    std::shared_ptr<ofxOscSender> firstSender;
    for (int i = 0; i < 62; ++i) {
        int port = i == 0 ? first.port() : 31000 + i;
        heard.push_back(te(port));
        auto sender = replicator->updateSenders(te(port), true, false);
        if (i == 0)
            firstSender = sender;
        clock.advance(1);
    }
    ASSERT_EQ(replicator->getSenders(true).size(), Replicator::maxPeers + 1); // with the marker
    const TableCase cases[] = {
        {"all live", 5999, 33001, false, 0},
        {"the first silent for maxAge", 6000, 33002, true, first.port()},
        {"the second silent for maxAge", 6001, 33003, true, 31001},
        {"the third not yet", 6001, 33004, false, 0},
        {"later, the third", 6003, 33005, true, 31002},
    };
    for (const TableCase& c : cases) {
        clock.set(static_cast<uint64_t>(c.at));
        auto sender = replicator->updateSenders(te(c.port), false, false);
        EXPECT_EQ(sender != nullptr, c.recorded) << c.what;
        EXPECT_EQ(hasPeer(*replicator, te(c.port)), c.recorded) << c.what;
        if (c.gone) {
            EXPECT_FALSE(hasPeer(*replicator, te(c.gone))) << c.what;
        }
        for (const char* configured : {"127.0.0.1:30001", "127.0.0.1:30002"})
            EXPECT_TRUE(hasPeer(*replicator, configured)) << c.what;
        EXPECT_EQ(replicator->getSenders(true).size(), Replicator::maxPeers + 1) << c.what;
    }
    // A sender taken before its record left the table still sends.
    ofxOscMessage m = oscText("/after", "eviction");
    EXPECT_TRUE(firstSender->sendMessage(m));
    ReceivedOsc got;
    ASSERT_TRUE(first.receive(got, 2000));
    EXPECT_EQ(got.address, "/after");
    ofSetClock(nullptr);
}
