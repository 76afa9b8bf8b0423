/*
 * Drives OscSender and ofxOscSender against real UDP receivers, using each receiver's port() as
 * the target port. OscSender::init reads the oscHosts setting, a list of host:port pieces split by
 * ';'. It prints a line for each host it keeps or rejects, and stores the kept ones in hosts.
 * sendMessage then passes the message to each kept host. ofxOscSender is the single target beneath
 * it: setup returns false for an unusable target, and sendMessage reports whether the send worked.
 */
#include "playback/OscSender.h"
#include "support/OscTestReceiver.h"

#include <gtest/gtest.h>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Decimal form of a port, used both to build the settings text and the lines the sender is
// expected to print.
std::string text(int port) {
    return std::to_string(port);
}

struct HostListCase {
    std::string oscHosts; // "P" and "Q" stand for the two receivers' ports
    int hosts;
    std::string printed;
};

// Replaces every 'P', then every 'Q', with the two ports: with p=50001, "localhost:P" becomes
// "localhost:50001". The expected lines hold no other capital P or Q, so only the placeholders
// change.
std::string substitute(std::string s, int p, int q) {
    for (size_t at; (at = s.find('P')) != std::string::npos;)
        s.replace(at, 1, text(p));
    for (size_t at; (at = s.find('Q')) != std::string::npos;)
        s.replace(at, 1, text(q));
    return s;
}

// Each case gets fresh settings and a fresh sender, so hosts never carries over. The rows show
// several rules: ";;" is skipped, and a piece without a usable port (none, 0, "abc", a second
// colon, or nothing after the colon) is dropped without a line. Blanks around host and port are
// trimmed, and the same target given twice is kept twice.
TEST(OscSender, HostListTable) {
    OscTestReceiver first, second;
    int p = first.port(), q = second.port();
    const HostListCase cases[] = {
        {"", 0, ""},
        {"localhost:P;;localhost:Q", 2,
         "added OSC sender localhost:P\nadded OSC sender localhost:Q\n"},
        {"localhost;localhost:0;localhost:abc;localhost:P:1", 0, ""},
        {" localhost : P ;127.0.0.1:", 1, "added OSC sender localhost:P\n"},
        {"127.0.0.1:P;127.0.0.1:P", 2,
         "added OSC sender 127.0.0.1:P\nadded OSC sender 127.0.0.1:P\n"},
    };
    for (const HostListCase& c : cases) {
        std::string hosts = substitute(c.oscHosts, p, q);
        SCOPED_TRACE(hosts);
        ofxIniSettings settings;
        settings.parse("oscHosts=" + hosts + "\n");
        OscSender sender;
        CaptureStdout();
        sender.init(settings);
        EXPECT_EQ(GetCapturedStdout(), substitute(c.printed, p, q));
        EXPECT_EQ(sender.hosts.size(), static_cast<size_t>(c.hosts));
    }
}

// A host no name lookup finds (".invalid" never resolves) is said once, as not found, and
// left out; the other hosts are taken.
TEST(OscSender, HostNotFoundIsSaidOnceAndLeftOut) {
    OscTestReceiver receiver;
    ofxIniSettings settings;
    settings.parse("oscHosts=nosuchhost.invalid:9003;localhost:" + text(receiver.port()) + "\n");
    OscSender sender;
    CaptureStdout();
    sender.init(settings);
    std::string printed = GetCapturedStdout();
    // rfind from position 0 only matches at the start, so the not-found line must be printed
    // first; the reason after "(" is not pinned down.
    EXPECT_EQ(printed.rfind("OSC sender nosuchhost.invalid:9003: host not found (", 0), 0u)
        << printed;
    EXPECT_EQ(printed.find("added OSC sender nosuchhost"), std::string::npos) << printed;
    // The leading newline makes the added line follow another line, here the not-found one.
    EXPECT_NE(printed.find("\nadded OSC sender localhost:" + text(receiver.port()) + "\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(sender.hosts.size(), 1u);
}

// Two entries reach the first receiver under different names, so it must get two separate bundles,
// and the second receiver gets one.
TEST(OscSender, EveryHostGetsEveryMessageInItsOwnImmediateBundle) {
    OscTestReceiver first, second;
    ofxIniSettings settings;
    settings.parse("oscHosts=127.0.0.1:" + text(first.port()) + ";localhost:" + text(first.port()) +
                   ";127.0.0.1:" + text(second.port()) + "\n");
    OscSender sender;
    sender.init(settings);

    ofxOscMessage message;
    message.setAddress("/te/stop");
    message.addStringArg("image1.jpg");
    sender.sendMessage(message);

    for (int copy = 0; copy < 2; ++copy) {
        ReceivedOsc got;
        ASSERT_TRUE(first.receive(got)) << "copy " << copy;
        EXPECT_TRUE(got.immediateBundle);
        EXPECT_EQ(got.address, "/te/stop");
        EXPECT_EQ(got.types, ",s");
        EXPECT_EQ(got.texts, std::vector<std::string>{"image1.jpg"});
    }
    ReceivedOsc got;
    ASSERT_TRUE(second.receive(got));
    EXPECT_EQ(got.address, "/te/stop");
}

TEST(OscSender, WithoutHostsNothingIsSentAndNothingBreaks) {
    OscSender sender;
    ofxOscMessage message;
    message.setAddress("/te/start");
    sender.sendMessage(message);
    EXPECT_TRUE(sender.hosts.empty());
}

// An empty host, port 0, a port above 65535 and a negative port each make setup return false and
// print a line naming host:port. The failed sender then refuses to send.
TEST(OscSenderPort, UnusableTargetsAreReportedAndSendNothing) {
    const std::pair<std::string, int> targets[] = {
        {"", 9000}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}, {"127.0.0.1", -3}};
    for (const auto& [host, port] : targets) {
        SCOPED_TRACE(host + ":" + text(port));
        ofxOscSender sender;
        CaptureStdout();
        EXPECT_FALSE(sender.setup(host, port));
        std::string printed = GetCapturedStdout();
        EXPECT_NE(printed.find("OSC sender " + host + ":" + text(port)), std::string::npos)
            << printed;
        ofxOscMessage message;
        message.setAddress("/te/x");
        EXPECT_FALSE(sender.sendMessage(message));
    }
}

TEST(OscSenderPort, ArgumentsKeepTypeAndOrderAndABroadcastAddressIsAllowed) {
    OscTestReceiver receiver;
    ofxOscSender sender;
    ASSERT_TRUE(sender.setup("127.0.0.1", receiver.port()));
    ofxOscMessage message;
    message.setAddress("/te/mixed");
    message.addIntArg(-7);
    message.addStringArg("abcd");
    message.addFloatArg(0.25f);
    message.addStringArg("");
    ASSERT_TRUE(sender.sendMessage(message));
    ReceivedOsc got;
    ASSERT_TRUE(receiver.receive(got));
    EXPECT_TRUE(got.immediateBundle);
    // The type string keeps the order the arguments were added; numbers and texts split the
    // numeric and string arguments, and the empty string is kept.
    EXPECT_EQ(got.types, ",isfs");
    EXPECT_EQ(got.numbers, (std::vector<double>{-7, 0.25}));
    EXPECT_EQ(got.texts, (std::vector<std::string>{"abcd", ""}));

    ofxOscSender broadcast;
    ASSERT_TRUE(broadcast.setup("127.255.255.255", receiver.port()));
    EXPECT_TRUE(broadcast.sendMessage(message));
}

TEST(OscSenderPort, MessageTooLargeForOneDatagramIsReportedNotThrown) {
    OscTestReceiver receiver;
    ofxOscSender sender;
    ASSERT_TRUE(sender.setup("127.0.0.1", receiver.port()));
    ofxOscMessage message;
    message.setAddress("/te/big");
    // 70000 bytes exceed what one UDP datagram can carry, so sendMessage must return false and
    // print "send failed" instead of throwing.
    message.addStringArg(std::string(70000, 'x'));
    CaptureStdout();
    EXPECT_FALSE(sender.sendMessage(message));
    EXPECT_NE(GetCapturedStdout().find("send failed"), std::string::npos);
}
} // namespace
