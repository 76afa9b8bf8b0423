/*
 * Tests the MIDI output router: how the midiout, midiout1, ... settings open ports, how a channel
 * number picks a port and a channel, selection by name or number, controller lists, all-notes-off
 * and the range checks on outgoing messages. Test ports are JACK ports created on demand by
 * letter, and settings text names them as <a>, <b> and so on. To check what arrived, each router
 * port that feeds a test port sends a sentinel controller. The test port is then read until that
 * many sentinels have come, so nothing is assumed about order across ports.
 */
#include "engine/MidiInstruments.h"
#include "platform/ofxMidiOut.h"
#include "playback/MidiOut.h"
#include "support/JackTestPort.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Sent last on a router port, so everything sent before it has arrived once it has.
const MidiBytes sentinel = {0xBF, 119, 119};

class Router : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessStatics();
        midiOut.console = &answers;
    }

    JackTestPort& port(const std::string& letter) {
        // operator[] makes an empty slot for a new letter, so the port is created on first use and
        // the same object is returned afterwards.
        auto& slot = ports[letter];
        if (!slot)
            slot = std::make_unique<JackTestPort>(letter);
        return *slot;
    }

    // Opens the router with settings text in which "<a>" names test port a, and so on.
    std::string open(std::string text, const std::string& answerText = "") {
        for (size_t at; (at = text.find('<')) != std::string::npos;) {
            size_t end = text.find('>', at);
            // Replaces the whole "<a>" with the test port's name, creating the port if needed. The
            // loop ends once no '<' remains.
            text.replace(at, end - at + 1, port(text.substr(at + 1, end - at - 1)).name());
        }
        settings.parse(text);
        // Answers the console questions init asks, such as "y\n" to go on past a missing device.
        answers.str(answerText);
        CaptureStdout();
        midiOut.init(settings);
        return GetCapturedStdout();
    }

    // What test port letter received, once every router port in from has sent the sentinel.
    std::vector<MidiBytes> received(const std::string& letter, std::vector<int> from) {
        for (int p : from)
            MidiOut::midis[p]->sendControlChange(16, 119, 119);
        // A test port fed by several router ports waits for one sentinel from each. For example,
        // the same device twice feeds "a" from ports 0 and 1, so two sentinels are awaited.
        return port(letter).receiveUntil(sentinel, static_cast<int>(from.size()));
    }

    std::map<std::string, std::unique_ptr<JackTestPort>> ports;
    std::istringstream answers;
    ofxIniSettings settings;
    MidiOut midiOut;
};

struct RouteCase {
    const char* name;
    const char* settings;
    const char* answers;
    int opened;
    std::map<std::string, std::vector<int>> feeds; // test port -> router ports opened on it
    int channelNumber;
    const char* target; // test port that must get the note; "" for none
    int channel;
};

// The cases fix the routing rule. The low byte is the channel and the high byte, wrapped by the
// number of ports opened, is the port: 0x0203 goes to port 0 with two ports and to port 2 with
// three. 0x0905 with four ports goes to port 1, and -256 + 3 goes to port 1 with two ports.
// Channel 0 reaches no port. Scanning stops at "none", at a missing midiout key, or at a missing
// device even when the answer is to continue.
const RouteCase routeCases[] = {
    {"0x0203 with two ports: port 0, channel 3",
     "midiout=<a>\nmidiout1=<b>\n",
     "",
     2,
     {{"a", {0}}, {"b", {1}}},
     0x0203,
     "a",
     3},
    {"0x0203 with three ports: port 2",
     "midiout=<a>\nmidiout1=<b>\nmidiout2=<c>\n",
     "",
     3,
     {{"a", {0}}, {"b", {1}}, {"c", {2}}},
     0x0203,
     "c",
     3},
    {"port 9 with four ports: port 1",
     "midiout=<a>\nmidiout1=<b>\nmidiout2=<c>\nmidiout3=<d>\n",
     "",
     4,
     {{"a", {0}}, {"b", {1}}, {"c", {2}}, {"d", {3}}},
     0x0905,
     "b",
     5},
    {"negative channel number wraps too",
     "midiout=<a>\nmidiout1=<b>\n",
     "",
     2,
     {{"a", {0}}, {"b", {1}}},
     -256 + 3,
     "b",
     3},
    {"none stops the scan at port 0", "midiout=none\nmidiout1=<b>\n", "", 0, {}, 0x0101, "", 0},
    {"no midiout key: no port", "midiout1=<b>\n", "", 0, {}, 0x0001, "", 0},
    {"device not found, go on: ports before it stay",
     "midiout=<a>\nmidiout1=nosuchdevice\nmidiout2=<c>\n",
     "y\n",
     1,
     {{"a", {0}}},
     0x0204,
     "a",
     4},
    {"same device twice: two port objects",
     "midiout=<a>\nmidiout1=<a>\n",
     "",
     2,
     {{"a", {0, 1}}},
     0x0107,
     "a",
     7},
    {"channel 0 (an OSC melody) reaches no port",
     "midiout=<a>\n",
     "",
     1,
     {{"a", {0}}},
     0x0000,
     "",
     0},
};

TEST_F(Router, PortScanAndRoutingTable) {
    for (const RouteCase& c : routeCases) {
        SCOPED_TRACE(c.name);
        // Cleared so that only this case's init can make the count equal to the ports opened.
        MidiInstruments::m_InstrNum = 0;
        std::string printed = open(c.settings, c.answers);
        ASSERT_EQ(MidiOut::num, c.opened) << printed;
        EXPECT_EQ(MidiInstruments::m_InstrNum, c.opened);
        midiOut.sendNoteOn(c.channelNumber, 60, 100);
        midiOut.sendNoteOff(c.channelNumber, 60, 0);
        for (const auto& [letter, from] : c.feeds) {
            std::vector<MidiBytes> expected;
            if (letter == c.target) {
                // Channel 3 is the low nibble 2 of the status byte.
                unsigned char ch = static_cast<unsigned char>(c.channel - 1);
                expected = {{static_cast<unsigned char>(0x90 | ch), 60, 100},
                            {static_cast<unsigned char>(0x80 | ch), 60, 0}};
            }
            EXPECT_EQ(received(letter, from), expected) << "port " << letter;
        }
        // Settings keys and test ports are dropped so the next case parses only its own keys and
        // starts with fresh ports.
        settings.keys.clear();
        for (auto& [letter, testPort] : ports)
            testPort.reset();
        ports.clear();
    }
}

TEST_F(Router, MissingDeviceIsReportedAndAskedAbout) {
    std::string printed = open("midiout=<a>\nmidiout1=nosuchdevice\n", "y\n");
    EXPECT_NE(printed.find("MIDI out port opened 0 for " + port("a").name() + "\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Invalid MIDI configuration: nosuchdevice not found\nContinue? (y/n) "),
              std::string::npos)
        << printed;
}

TEST_F(Router, NameMatchingSeveralPortsOpensTheLastInSystemOrder) {
    port("dup1");
    port("dup2");
    std::vector<std::string> system = ofxMidiOut("lister").getPortList();
    std::string last;
    for (const std::string& name : system)
        if (name.find(JackTestPort::prefix() + "dup") != std::string::npos)
            last = name;
    open("midiout=" + JackTestPort::prefix() + "dup\n");
    ASSERT_EQ(MidiOut::num, 1);
    EXPECT_EQ(midiOut.getMidiName(0), last);
    std::string letter = last == port("dup1").name() ? "dup1" : "dup2";
    // 0x0002 is port 0, channel 2, which arrives as status 0xC1.
    midiOut.sendProgramChange(0x0002, 41);
    EXPECT_EQ(received(letter, {0}), (std::vector<MidiBytes>{{0xC1, 41}}));
}

TEST_F(Router, SelectionAndPortNames) {
    open("midiout=<a>\nmidiout1=<b>\n");
    ASSERT_EQ(MidiOut::num, 2);
    struct Case {
        std::string text;
        int selectedBefore;
        int selectedAfter;
    };
    // A name that matches an opened port selects it even with "=1" after it. An unknown name falls
    // back to the number after '=', which 7 passes with only two ports open while 8, 9 and -1
    // leave the selection. No number, empty text or blanks also leave it.
    const Case cases[] = {
        {port("b").name(), 0, 1},
        {port("a").name() + "=1", 1, 0},
        {"unknown=1", 0, 1},
        {"unknown", 1, 1},
        {"unknown=-1", 1, 1},
        {"unknown=9", 1, 1},
        {"unknown=8", 1, 1},
        {"unknown=7", 1, 7},
        {"", 1, 1},
        {" = ", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MidiOut::selected = c.selectedBefore;
        midiOut.selectMidi(c.text);
        EXPECT_EQ(MidiOut::selected, c.selectedAfter);
    }
    MidiOut::selected = 1;
    // -1 asks for the selected port's name; an index past the ports opened, through the selection
    // or directly, gives "".
    EXPECT_EQ(midiOut.getMidiName(-1), port("b").name());
    EXPECT_EQ(midiOut.getMidiName(0), port("a").name());
    MidiOut::selected = 2;
    EXPECT_EQ(midiOut.getMidiName(-1), "");
    EXPECT_EQ(midiOut.getMidiName(5), "");
}

TEST_F(Router, ControllerListsSendInOrderAndReportItemsThatAreNoNumber) {
    // "x" is no number, so it is reported and skipped, leaving controllers 7 and 11 labelled Mix.
    // midiout1=none ends the scan at one port.
    open("midiout=<a>\nmidioutvelo=7, x ,11:Mix\nmidioutnote=20\nmidiout1=none\n");
    ASSERT_EQ(MidiOut::num, 1);
    CaptureStdout();
    midiOut.sendControls(0x0002, 1, 99);
    // 200 arrives as 127.
    midiOut.sendControls(0x0002, 2, 200);
    // The next sends produce nothing: a kind with no list, channel 0, and -1, whose low byte is
    // channel 255.
    midiOut.sendControls(0x0002, 16, 5);
    midiOut.sendControls(0, 1, 5);
    midiOut.sendControlChange(0, 7, 5);
    midiOut.sendControlChange(-1, 7, 5);
    EXPECT_EQ(GetCapturedStdout(), "ignored x\n");
    EXPECT_EQ(received("a", {0}),
              (std::vector<MidiBytes>{{0xB1, 7, 99}, {0xB1, 11, 99}, {0xB1, 20, 127}}));

    EXPECT_EQ(midiOut.getControlName(1, 1), "Mix");
    EXPECT_EQ(midiOut.getControlName(1, 2), "20");
    EXPECT_EQ(midiOut.getControlName(1, 8), "");
    EXPECT_EQ(midiOut.getControlName(1, 3), "???");
    EXPECT_EQ(midiOut.getControlName(0, 1), "");
    EXPECT_EQ(midiOut.getControls(0, 1), (std::vector<int>{7, 11}));
    EXPECT_EQ(midiOut.getControls(1, 4), std::vector<int>{});
    EXPECT_EQ(midiOut.getControls(1, 5), std::vector<int>{});
}

// With no ports opened, every send does nothing and every query answers empty.
TEST_F(Router, WithoutPortsEverythingIsQuiet) {
    open("midiout=none\nmidioutvelo=7\n");
    EXPECT_EQ(MidiOut::num, 0);
    midiOut.sendNoteOn(1, 60, 100);
    midiOut.sendControls(1, 1, 5);
    midiOut.stopAllNotes();
    EXPECT_EQ(midiOut.getControlName(1, 1), "");
    EXPECT_EQ(midiOut.getControls(1, 1), std::vector<int>{});
    EXPECT_EQ(midiOut.getMidiName(-1), "");
}

TEST_F(Router, AllNotesOffOnEveryChannelOfEveryPort) {
    open("midiout=<a>\nmidiout1=<b>\neffect=64\n");
    EXPECT_EQ(MidiInstruments::m_Effect, 64);
    // Controller 123 is the MIDI all-notes-off message, sent with value 0 on all 16 channels of
    // each port.
    midiOut.stopAllNotes();
    std::vector<MidiBytes> expected;
    for (unsigned char ch = 0; ch < 16; ++ch)
        expected.push_back({static_cast<unsigned char>(0xB0 | ch), 123, 0});
    EXPECT_EQ(received("a", {0}), expected);
    EXPECT_EQ(received("b", {1}), expected);
}

TEST_F(Router, MalformedMessagesNeverReachThePortAndValuesAreClamped) {
    open("midiout=<a>\n");
    ASSERT_EQ(MidiOut::num, 1);
    struct Send {
        const char* what;
        std::function<void()> send;
        MidiBytes arrives; // empty: dropped
    };
    // Channels outside 1..16 and notes, programs or controller numbers outside 0..127 are dropped.
    // Velocities and values are clamped to 0..127, and bends to 0..16383. The 14-bit bend is split
    // into two 7-bit bytes, low first, so 16383 becomes 0x7F 0x7F and 8192 becomes 0, 0x40.
    const Send sends[] = {
        {"channel 0", [&] { midiOut.sendNoteOn(0x0100, 60, 100); }, {}},
        {"channel 17", [&] { midiOut.sendNoteOn(0x0011, 60, 100); }, {}},
        {"channel 255 bend", [&] { midiOut.sendPitchBend(0x00FF, 8192); }, {}},
        {"note 128 on", [&] { midiOut.sendNoteOn(1, 128, 100); }, {}},
        {"note 128 off", [&] { midiOut.sendNoteOff(1, 128, 0); }, {}},
        {"note -1 on", [&] { midiOut.sendNoteOn(1, -1, 100); }, {}},
        {"program 128", [&] { midiOut.sendProgramChange(1, 128); }, {}},
        {"program -1", [&] { midiOut.sendProgramChange(1, -1); }, {}},
        {"controller 128", [&] { midiOut.sendControlChange(1, 128, 5); }, {}},
        {"velocity 200", [&] { midiOut.sendNoteOn(1, 60, 200); }, {0x90, 60, 127}},
        {"velocity -5", [&] { midiOut.sendNoteOn(1, 61, -5); }, {0x90, 61, 0}},
        {"value 300", [&] { midiOut.sendControlChange(1, 7, 300); }, {0xB0, 7, 127}},
        {"value -1", [&] { midiOut.sendControlChange(1, 7, -1); }, {0xB0, 7, 0}},
        {"bend 20000", [&] { midiOut.sendPitchBend(1, 20000); }, {0xE0, 0x7F, 0x7F}},
        {"bend -10", [&] { midiOut.sendPitchBend(1, -10); }, {0xE0, 0, 0}},
        {"bend 8192", [&] { midiOut.sendPitchBend(16, 8192); }, {0xEF, 0, 0x40}},
        {"program 0", [&] { midiOut.sendProgramChange(16, 0); }, {0xCF, 0}},
        {"note 127 off", [&] { midiOut.sendNoteOff(2, 127, 64); }, {0x81, 127, 64}},
    };
    std::vector<MidiBytes> expected;
    // Anything printed during the sends is kept out of the test output.
    CaptureStdout();
    for (const Send& s : sends) {
        s.send();
        if (!s.arrives.empty())
            expected.push_back(s.arrives);
    }
    GetCapturedStdout();
    EXPECT_EQ(received("a", {0}), expected);
}
} // namespace
