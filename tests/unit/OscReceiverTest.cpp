/*
 * Runs the OSC receiver end to end: each fixture binds a receiver to a free UDP port, a peer
 * socket sends datagrams built by hand or by the oscpack stream, and the tests poll getNextMessage
 * until a message arrives or a timeout passes. Helpers lay out raw OSC bytes (big-endian words,
 * zero-padded text, one-element bundles) so that malformed input can be shaped exactly. Most
 * malformed cases are followed by a probe message, and its arrival as the first message shows that
 * the bad datagram was dropped without stalling the receiver. The last tests check the queue's
 * byte bound, its drop count and how senders are grouped, partly through ofxOscQueue directly
 * without a socket.
 */
#include "platform/ofxOscQueue.h"
#include "platform/ofxOscReceiver.h"
#include "support/OscDatagram.h"
#include "support/OscTestReceiver.h"

#include <osc/OscOutboundPacketStream.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

// The real receiver on a UDP port of this host, fed from a socket on 127.0.0.1.
namespace {
// Polls once a millisecond until a message is taken or timeoutMs passes. It returns false on
// timeout, so a caller can assert that something arrived instead of blocking forever.
bool next(ofxOscReceiver& receiver, ofxOscMessage& message, int timeoutMs = 2000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (receiver.getNextMessage(&message))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Joins the parts in order, so a datagram can be written field by field.
std::string bytes(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts)
        out += p;
    return out;
}

// Writes v as four big-endian bytes, most significant first, so 8 gives 00 00 00 08. Each cast
// keeps only the low byte of its shifted value.
std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// OSC text: the characters, a terminating zero and zeros up to a multiple of four.
std::string padded(const std::string& s) {
    // The zero is always added, so text already a multiple of four still gains four bytes. "/a"
    // becomes 4 bytes, "#bundle" becomes 8 and "/te/" becomes 8.
    std::string out = s + '\0';
    while (out.size() % 4)
        out += '\0';
    return out;
}

// The words 0 and 1 fill the eight-byte time tag, and the element's size comes before its bytes.
std::string bundleOf(const std::string& element) {
    return padded("#bundle") + be32(0) + be32(1) + be32(static_cast<uint32_t>(element.size())) +
           element;
}

// Its arrival after a bad datagram shows the receiver still answers.
ofxOscMessage probe() {
    ofxOscMessage m;
    m.setAddress("/probe");
    m.addIntArg(7);
    return m;
}

// The first int is number, followed by extraInts ints counting from 0 and an optional string. This
// sets argument counts exactly: numbered("/long", 1, 4) has five int arguments.
ofxOscMessage numbered(const std::string& address, int number, int extraInts = 0,
                       const std::string& text = "") {
    ofxOscMessage m;
    m.setAddress(address);
    m.addIntArg(number);
    for (int i = 0; i < extraInts; ++i)
        m.addIntArg(i);
    if (!text.empty())
        m.addStringArg(text);
    return m;
}

class OscReceiverTest : public testing::Test {
protected:
    // Each test gets a fresh port, and the ASSERT ends the test if the receiver cannot bind it.
    void SetUp() override {
        port = freeUdpPort();
        ASSERT_TRUE(receiver.setup(port));
    }
    int port = 0;
    ofxOscReceiver receiver;
    // The socket the tests send from. Its port is the source the receiver must report.
    OscTestReceiver peer;
};
} // namespace

TEST_F(OscReceiverTest, KeepsArgumentsAndTheSourceOfEachMessage) {
    ofxOscMessage sent;
    sent.setAddress("/te/value");
    sent.addIntArg(8);
    sent.addIntArg(-1);
    sent.addFloatArg(0.5f);
    sent.addStringArg("abc");
    // The same message is sent plain and then inside a bundle, and both forms must give identical
    // arguments and source.
    for (bool inBundle : {false, true}) {
        peer.send(oscDatagram(sent, inBundle), port);
        ofxOscMessage got;
        ASSERT_TRUE(next(receiver, got));
        EXPECT_EQ(got.getAddress(), "/te/value");
        ASSERT_EQ(got.getNumArgs(), 4);
        EXPECT_EQ(got.getArgType(0), OFXOSC_TYPE_INT32);
        EXPECT_EQ(got.getArgAsInt32(0), 8);
        EXPECT_EQ(got.getArgAsInt32(1), -1);
        EXPECT_EQ(got.getArgType(2), OFXOSC_TYPE_FLOAT);
        EXPECT_EQ(got.getArgAsFloat(2), 0.5f);
        EXPECT_EQ(got.getArgType(3), OFXOSC_TYPE_STRING);
        EXPECT_EQ(got.getArgAsString(3), "abc");
        EXPECT_EQ(got.getRemoteIp(), "127.0.0.1");
        EXPECT_EQ(got.getRemotePort(), peer.port());
    }
}

TEST_F(OscReceiverTest, ReadsDoubleInt64AndSymbolAsFloatIntAndText) {
    char buffer[256];
    osc::OutboundPacketStream packet(buffer, sizeof buffer);
    // 2.5 is a double and the int64 values are 1 and 2^40. The test expects the double narrowed to
    // float, 1 kept, 2^40 clamped to the int32 maximum instead of truncated, and the symbol read
    // as text.
    packet << osc::BeginMessage("/wide") << 2.5 << static_cast<osc::int64>(1)
           << (osc::int64(1) << 40) << osc::Symbol("sym") << osc::EndMessage;
    // Size is the number of bytes written so far, not the size of the buffer.
    peer.send(std::string(packet.Data(), packet.Size()), port);
    ofxOscMessage got;
    ASSERT_TRUE(next(receiver, got));
    ASSERT_EQ(got.getNumArgs(), 4);
    EXPECT_EQ(got.getArgType(0), OFXOSC_TYPE_FLOAT);
    EXPECT_EQ(got.getArgAsFloat(0), 2.5f);
    EXPECT_EQ(got.getArgAsInt32(1), 1);
    EXPECT_EQ(got.getArgAsInt32(2), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(got.getArgAsString(3), "sym");
}

TEST_F(OscReceiverTest, APortInUseOrOutOfRangeIsRefused) {
    // holder binds its port on all interfaces first, so a second bind of that port must fail. The
    // test also expects 0 and 70000 to be refused; 70000 is above 65535.
    OscTestReceiver holder(0, "0.0.0.0");
    for (int taken : {holder.port(), 0, 70000}) {
        ofxOscReceiver other;
        EXPECT_FALSE(other.setup(taken)) << taken;
    }
}

// Each malformed datagram is dropped whole; the message sent after it still arrives first.
TEST_F(OscReceiverTest, DropsMalformedDatagramsAndAnswersAfterwards) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    // memcpy copies the NaN's bits without aliasing the float, so they can be written with be32.
    std::memcpy(&nanBits, &nan, 4);
    // The first two cases are raw text: "/te/k" is five bytes, and "/te/key1" fills eight bytes
    // with no terminating zero. ",iii" has no terminating zero either. The blob sizes 0x7fffffff
    // and 0xffffffff claim far more bytes than follow, and the test expects even a well-formed
    // four-byte blob to drop its datagram. In the bundle cases an element size is 400 against
    // eight bytes present, or negative as a signed word, or a valid element is followed by one
    // with an unknown tag.
    const std::pair<const char*, std::string> cases[] = {
        {"not a multiple of four", "/te/k"},
        {"address without end", "/te/key1"},
        {"address not starting with /", bytes({padded("te"), padded(",i"), be32(1)})},
        {"int missing", bytes({padded("/te/key"), padded(",i")})},
        {"int cut short", bytes({padded("/te/key"), padded(",i"), std::string(2, '\0')})},
        {"string without end", bytes({padded("/te/image"), padded(",s"), "abcd"})},
        {"string missing", bytes({padded("/te/image"), padded(",s")})},
        {"type tags without end", bytes({padded("/te/key"), ",iii", be32(1)})},
        {"unknown type tag", bytes({padded("/te/key"), padded(",x"), be32(1)})},
        {"huge blob size", bytes({padded("/te/key"), padded(",b"), be32(0x7fffffff), be32(1)})},
        {"largest blob size", bytes({padded("/te/key"), padded(",b"), be32(0xffffffff)})},
        {"blob, not read", bytes({padded("/te/key"), padded(",b"), be32(4), be32(1)})},
        {"bundle element too long",
         bytes({padded("#bundle"), be32(0), be32(1), be32(400), padded("/a"), padded(",")})},
        {"bundle element size negative",
         bytes({padded("#bundle"), be32(0), be32(1), be32(0xfffffff0), padded("/a"), padded(",")})},
        {"bundle with a bad message after a good one",
         bytes({padded("#bundle"), be32(0), be32(1), be32(8), padded("/a"), padded(","), be32(8),
                padded("/b"), padded(",x")})},
    };
    // /probe must be the very first message taken, which proves nothing of the bad datagram was
    // queued, not even the good first element of the last case.
    for (const auto& [what, datagram] : cases) {
        peer.send(datagram, port);
        peer.send(oscDatagram(probe()), port);
        ofxOscMessage got;
        ASSERT_TRUE(next(receiver, got)) << what;
        EXPECT_EQ(got.getAddress(), "/probe") << what;
    }
    // NaN is a float like any other here; the value interface's ranges judge it.
    peer.send(
        bytes({padded("/te/value"), padded(",iif"), be32(8), be32(0xffffffff), be32(nanBits)}),
        port);
    ofxOscMessage got;
    ASSERT_TRUE(next(receiver, got));
    // The tags ,iif carry 8, 0xffffffff read as the int -1, and the NaN, which must come through
    // unchanged.
    EXPECT_TRUE(std::isnan(got.getArgAsFloat(2)));
}

TEST_F(OscReceiverTest, BundlesNestedTooDeepAreNotOpened) {
    // Twenty layers of one-element bundles around the probe. The test expects the receiver to drop
    // the whole datagram, so /second is the first message seen.
    std::string datagram = oscDatagram(probe());
    for (int depth = 0; depth < 20; ++depth)
        datagram = bundleOf(datagram);
    peer.send(datagram, port);
    ofxOscMessage second = probe();
    second.setAddress("/second");
    peer.send(oscDatagram(second), port);
    ofxOscMessage got;
    ASSERT_TRUE(next(receiver, got));
    EXPECT_EQ(got.getAddress(), "/second");
}

// Valid messages changed at random (a fixed seed, bounded in time): whatever the receiver
// queues is a message with an address, and it still answers afterwards.
TEST_F(OscReceiverTest, SurvivesMutatedMessages) {
    ofxOscMessage value;
    value.setAddress("/te/value");
    value.addIntArg(8);
    value.addIntArg(-1);
    value.addFloatArg(0.25f);
    ofxOscMessage svalue;
    svalue.setAddress("/te/svalue");
    svalue.addIntArg(11);
    svalue.addIntArg(2);
    svalue.addStringArg("1:3:5");
    // Four valid datagrams to mutate, two plain and two in bundles, with text, int and float
    // arguments.
    const std::string seeds[] = {oscDatagram(oscText("/te/discovery", "198.51.100.11:9000")),
                                 oscDatagram(value, true), oscDatagram(svalue),
                                 oscDatagram(oscText("/te/image", "a.jpg"), true)};
    // The fixed seed gives the same sequence of edits on each run, up to where the time limit cuts
    // it short.
    std::mt19937 random(20261214);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int sent = 0;
    // Stops at 20000 datagrams or after three seconds, whichever comes first.
    while (sent < 20000 && std::chrono::steady_clock::now() < end) {
        std::string d = seeds[random() % std::size(seeds)];
        int edits = 1 + random() % 4;
        // The loop ends early if a truncation empties d, since random() % d.size() would then
        // divide by zero.
        for (int e = 0; e < edits && !d.empty(); ++e) {
            size_t at = random() % d.size();
            switch (random() % 5) {
            case 0:
                d[at] = static_cast<char>(random());
                break;
            case 1:
                // Keeps only the bytes before at. When at is 0 this empties d.
                d.resize(at);
                break;
            case 2:
                // min keeps the replaced span inside the string. Near the end fewer than four
                // bytes are replaced while all four bytes of the word go in, so the length may
                // grow.
                d.replace(at, std::min<size_t>(4, d.size() - at), be32(random()));
                break;
            case 3:
                d.insert(at, std::string(4, static_cast<char>(random())));
                break;
            default:
                d[at] ^= static_cast<char>(1 << (random() % 8));
            }
        }
        peer.send(d, port);
        ++sent;
        ofxOscMessage got;
        // Takes whatever is queued so far without waiting. Every message taken must have a
        // non-empty address that starts with '/'.
        while (receiver.getNextMessage(&got)) {
            ASSERT_FALSE(got.getAddress().empty());
            EXPECT_EQ(got.getAddress()[0], '/');
        }
    }
    // The flood may still fill the socket's buffer, where the kernel drops a datagram: the
    // probe is sent again until one gets through.
    ofxOscMessage got;
    bool answered = false;
    // Up to ten probes. After each one, next drains for as long as messages keep arriving within
    // 500 ms, so mutated messages still queued are skipped until /probe appears.
    for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
        peer.send(oscDatagram(probe()), port);
        while (!answered && next(receiver, got, 500))
            answered = got.getAddress() == "/probe";
    }
    EXPECT_TRUE(answered) << "after " << sent << " mutated datagrams";
}

// The filter sees every datagram's source before the datagram is parsed: what it refuses
// never waits in the queue, and it is asked on the receiver's own thread.
TEST(OscReceiver, RefusedSendersAreNeverQueued) {
    OscTestReceiver refused, accepted;
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> asked;
    std::set<std::thread::id> askingThreads;
    ofxOscReceiver receiver;
    // The filter records each call under the mutex because it is called from another thread. It
    // refuses only the refused socket's port.
    receiver.setSenderFilter([&](const std::string& host, int port) {
        std::lock_guard<std::mutex> guard(mutex);
        asked.emplace_back(host, port);
        askingThreads.insert(std::this_thread::get_id());
        return port != refused.port();
    });
    // The filter is set before setup binds the port.
    int port = freeUdpPort();
    ASSERT_TRUE(receiver.setup(port));
    for (int i = 0; i < 3; ++i)
        refused.send(oscDatagram(numbered("/refused", i, 0, std::string(2000, 'x'))), port);
    accepted.send(oscDatagram(probe()), port);
    ofxOscMessage got;
    ASSERT_TRUE(next(receiver, got));
    EXPECT_EQ(got.getAddress(), "/probe");
    // Once the probe is taken, nothing waits and no bytes are held, so the refused datagrams never
    // took room in the queue.
    EXPECT_EQ(receiver.waitingMessages(), 0u);
    EXPECT_EQ(receiver.queuedBytes(), 0u);
    std::lock_guard<std::mutex> guard(mutex);
    const std::vector<std::pair<std::string, int>> expected = {{"127.0.0.1", refused.port()},
                                                               {"127.0.0.1", refused.port()},
                                                               {"127.0.0.1", refused.port()},
                                                               {"127.0.0.1", accepted.port()}};
    // The filter was asked once per datagram, in arrival order, with the dotted source address and
    // the port.
    EXPECT_EQ(asked, expected);
    // Every call came from one thread, and that thread is not the test's own.
    EXPECT_EQ(askingThreads.size(), 1u);
    EXPECT_EQ(askingThreads.count(std::this_thread::get_id()), 0u);
}

// A message of more arguments than the bound drops its whole datagram; up to it, all is kept.
TEST_F(OscReceiverTest, ArgumentListsBeyondTheBoundAreDropped) {
    const int most = ofxOscReceiver::maxArguments;
    ofxOscMessage twelveThousand = numbered("/long", 0, 11999);
    // Exact counts around the bound: 1 + (most - 1) ints, or 1 + (most - 2) ints + 1 string, make
    // most arguments and are kept. most extra ints make most + 1 and are dropped, plain or in a
    // bundle. In the last case the short /long 5 message is also expected to be dropped with its
    // bundle.
    const std::pair<std::string, bool> cases[] = {
        {oscDatagram(numbered("/long", 1, most - 1)), true},
        {oscDatagram(numbered("/long", 2, most - 2, "text")), true},
        {oscDatagram(numbered("/long", 3, most)), false},
        {oscDatagram(numbered("/long", 4, most, "text"), true), false},
        {oscDatagram(twelveThousand), false},
        // A bundle holding a short message and an over-long one.
        {bytes({padded("#bundle"), be32(0), be32(1),
                be32(static_cast<uint32_t>(oscDatagram(numbered("/long", 5)).size())),
                oscDatagram(numbered("/long", 5)),
                be32(static_cast<uint32_t>(oscDatagram(numbered("/long", 6, most)).size())),
                oscDatagram(numbered("/long", 6, most))}),
         false},
    };
    for (const auto& [datagram, kept] : cases) {
        peer.send(datagram, port);
        peer.send(oscDatagram(probe()), port);
        ofxOscMessage got;
        ASSERT_TRUE(next(receiver, got));
        // A kept case gives the /long message first and then the probe. A dropped case gives the
        // probe directly.
        if (kept) {
            EXPECT_EQ(got.getAddress(), "/long");
            EXPECT_LE(got.getNumArgs(), most);
            ASSERT_TRUE(next(receiver, got));
        }
        EXPECT_EQ(got.getAddress(), "/probe") << datagram.size() << " bytes";
    }
}

// One shape of flood: a name for failure output, a maker of the message numbered n, and whether
// thirty copies share one bundle datagram.
struct FloodCase {
    const char* what;
    ofxOscMessage (*message)(int number);
    bool inBundle;
};

// One sender floods a small queue, another sends one message after it, larger than any of the
// flood's, so that it needs the room the flood took. The queue holds its bound; the flood's
// newest datagrams are dropped and counted, its oldest kept in order; the other sender's
// message gets in and is among the first taken.
TEST(OscReceiver, AFloodKeepsItsBoundAndLeavesRoomForAnother) {
    constexpr size_t bound = 16 * 1024;
    constexpr int flood = 40;
    const FloodCase cases[] = {
        {"long texts", [](int n) { return numbered("/flood", n, 0, std::string(1000, 'x')); },
         false},
        {"many numbers", [](int n) { return numbered("/flood", n, 200); }, false},
        {"small messages in bundles", [](int n) { return numbered("/flood", n, 2); }, true},
    };
    for (const FloodCase& c : cases) {
        // Each case gets a fresh receiver, port and sockets, so its counts start at zero.
        ofxOscReceiver receiver(bound);
        int port = freeUdpPort();
        ASSERT_TRUE(receiver.setup(port));
        OscTestReceiver flooder, other;
        for (int i = 0; i < flood; ++i) {
            std::string datagram;
            if (c.inBundle) {
                // Thirty messages to the bundle, all numbered i.
                std::string element = oscDatagram(c.message(i));
                datagram = padded("#bundle") + be32(0) + be32(1);
                for (int k = 0; k < 30; ++k)
                    datagram += be32(static_cast<uint32_t>(element.size())) + element;
            } else {
                datagram = oscDatagram(c.message(i));
            }
            flooder.send(datagram, port);
        }
        other.send(oscDatagram(numbered("/probe", 0, 0, std::string(6000, 'p'))), port);
        uint64_t perDatagram = c.inBundle ? 30 : 1;
        // Each datagram read waits whole or was dropped whole.
        // The probe came last, so once it waits every datagram was read.
        bool read = false;
        // Waits up to about two seconds for every datagram to be accounted for. One waiting
        // message is the probe, the rest come in whole datagrams of perDatagram messages, and
        // those datagrams plus the dropped ones must make forty. With bundles, 301 waiting and 30
        // dropped satisfies it: (301 - 1) / 30 = 10, and 10 + 30 = 40.
        for (int waited = 0; waited < 2000 && !read; ++waited) {
            uint64_t waiting = receiver.waitingMessages();
            read = waiting >= 1 && (waiting - 1) % perDatagram == 0 &&
                   (waiting - 1) / perDatagram + receiver.droppedDatagrams() == flood;
            if (!read)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(read) << c.what << ": " << receiver.waitingMessages() << " waiting, "
                          << receiver.droppedDatagrams() << " dropped";
        EXPECT_LE(receiver.queuedBytes(), bound) << c.what;
        EXPECT_GT(receiver.droppedDatagrams(), 0u) << c.what;
        std::vector<int> kept;
        int probeAt = -1;
        ofxOscMessage got;
        // Takes everything, records where the probe came, and collapses runs of equal numbers,
        // since one bundle brings thirty copies of a number.
        for (int taken = 0; receiver.getNextMessage(&got); ++taken) {
            if (got.getAddress() == "/probe")
                probeAt = taken;
            else if (kept.empty() || kept.back() != got.getArgAsInt32(0))
                kept.push_back(got.getArgAsInt32(0));
        }
        EXPECT_GE(probeAt, 0) << c.what;
        // The probe must be at position 0 or 1.
        EXPECT_LE(probeAt, 1) << c.what;
        std::vector<int> oldest;
        for (int i = 0; i < static_cast<int>(kept.size()); ++i)
            oldest.push_back(i);
        // The kept numbers must be exactly 0, 1, 2, and so on with no gap, so only the newest
        // datagrams were dropped.
        EXPECT_EQ(kept, oldest) << c.what;
        // Every flood datagram was either kept or counted as dropped, which leaves no drop count
        // for the probe.
        EXPECT_EQ(kept.size() + receiver.droppedDatagrams(), static_cast<size_t>(flood)) << c.what;
        // Taking every message brings the byte count back to zero.
        EXPECT_EQ(receiver.queuedBytes(), 0u) << c.what;
    }
}

// Hosts are 32-bit numbers in host byte order, as senderOf takes them. otherKept is what push must
// return for the larger message.
struct HostCase {
    const char* what;
    uint32_t floodHost; // host byte order
    uint32_t otherHost;
    bool otherKept;
};

// A thousand sockets of one host each queue one small datagram, then another sender's larger
// one arrives. A host counts as one sender however many ports it uses, so its newest datagrams
// make room; on loopback each port counts apart (the instances of this machine), so there the
// larger datagram is the one dropped.
TEST(OscReceiver, ASenderIsAHostExceptOnLoopback) {
    constexpr size_t bound = 16 * 1024;
    constexpr int ports = 1000;
    const HostCase cases[] = {
        {"one host on many ports", 0x0a000001, 0x0a000002, true},
        {"loopback ports", 0x7f000001, 0x7f000001, false},
    };
    for (const HostCase& c : cases) {
        // Uses the queue directly, so a thousand sources need no thousand sockets.
        ofxOscQueue queue(bound);
        // Each port pushes one single-message datagram numbered 1 to 1000, from source ports 10001
        // to 11000.
        for (int port = 1; port <= ports; ++port) {
            std::vector<ofxOscMessage> datagram{numbered("/flood", port)};
            queue.push(ofxOscQueue::senderOf(c.floodHost, 10000 + port), std::move(datagram));
        }
        std::vector<ofxOscMessage> other{numbered("/probe", 0, 0, std::string(2000, 'p'))};
        // push reports whether the datagram was queued.
        EXPECT_EQ(queue.push(ofxOscQueue::senderOf(c.otherHost, 9000), std::move(other)),
                  c.otherKept)
            << c.what;
        EXPECT_LE(queue.bytes(), bound) << c.what;
        bool probeTaken = false;
        int lastFlood = 0;
        bool inOrder = true;
        ofxOscMessage got;
        while (queue.pop(got)) {
            if (got.getAddress() == "/probe") {
                probeTaken = true;
            } else {
                // Flood numbers must run 1, 2, 3 and on without a gap.
                inOrder = inOrder && got.getArgAsInt32(0) == lastFlood + 1;
                lastFlood = got.getArgAsInt32(0);
            }
        }
        EXPECT_EQ(probeTaken, c.otherKept) << c.what;
        // The flood kept its oldest datagrams, in order.
        EXPECT_TRUE(inOrder) << c.what;
        // Because the numbering is contiguous from 1, lastFlood equals the count kept. Kept plus
        // dropped must equal the thousand pushed, plus one on loopback, where the larger message
        // itself is dropped.
        EXPECT_EQ(static_cast<uint64_t>(lastFlood) + queue.dropped(),
                  static_cast<uint64_t>(ports) + (c.otherKept ? 0 : 1))
            << c.what;
    }
}
