#include "playback/SerialSender.h"
#include "engine/Conditions.h"
#include "engine/Melody.h"
#include "platform/ofxIniSettings.h"
#include "playback/AllThreads.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

ofxIniSettings settingsOf(const std::string& text) {
    ofxIniSettings settings;
    settings.parse(text);
    return settings;
}

bool registered(ofThread* thread) {
    Poco::FastMutex::ScopedLock lock(AllThreads::mutx);
    return std::find(AllThreads::threads.begin(), AllThreads::threads.end(), thread) !=
           AllThreads::threads.end();
}

// Waits up to limit for done to hold.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits up to 2 s for done to hold.
bool eventually(const std::function<bool()>& done) {
    return within(std::chrono::seconds(2), done);
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Text written by one thread that another reads while it grows.
class SharedText : public std::streambuf {
public:
    std::string text() {
        std::lock_guard<std::mutex> guard(mutex);
        return written;
    }

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            std::lock_guard<std::mutex> guard(mutex);
            written += static_cast<char>(c);
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> guard(mutex);
        written.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::mutex mutex;
    std::string written;
};

// How much time a byte the program does not send gets to show up anyway.
constexpr int quietMs = 300;

struct MaskCase {
    const char* text;
    std::vector<int> masks;
    const char* reported;
};

TEST(SerialSender, MaskTableFromTheSettings) {
    const MaskCase cases[] = {
        {"1,2,4,8,16,32,64,128,1,2,4,8", {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8}, ""},
        {"3,x,5", {3, 5}, "ignored x\n"},
        {" 7, 300,-1,5abc", {7, 300 & 0xFF, 0xFF, 5}, ""},
        {"1,,2,", {1, 2}, "ignored \n"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,y",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         "ignored 13\nignored y\n"},
        {"x", {}, "ignored x\n"},
        {"", {}, ""},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out;
        SerialSender sender;
        ofxIniSettings settings = settingsOf(std::string("serialBits=") + c.text + "\n");
        sender.init(settings, &out);
        EXPECT_EQ(out.str(), c.reported);
        EXPECT_EQ(sender.hasMasks(), !c.masks.empty());
        for (int p = 0; p < SerialSender::pitchClasses; ++p)
            EXPECT_EQ(sender.getMask(p), p < int(c.masks.size()) ? c.masks[p] : 0) << p;
        EXPECT_FALSE(sender.isOpen());
    }
}

// A note-on (+) or note-off (-) of a note number.
struct NoteEvent {
    bool on;
    int note;
};

struct StateCase {
    const char* masks;
    std::vector<NoteEvent> events;
    // The state after each event.
    Bytes states;
    // Whether the states reach the device.
    bool sent;
};

TEST(SerialSender, StateBytesFollowTheSoundingPitchClasses) {
    const char* octave = "1,2,4,8,16,32,64,128,1,2,4,8";
    const StateCase cases[] = {
        {octave, {{true, 60}, {true, 64}, {false, 60}}, {0x01, 0x11, 0x10}, true},
        // The state is an OR, not a count: the first note-off clears the shared class.
        {octave,
         {{true, 60}, {true, 72}, {false, 60}, {false, 72}},
         {0x01, 0x01, 0x00, 0x00},
         true},
        // Pitch class 11 also for a negative note number, and 0 for note 0.
        {octave, {{true, -1}, {true, 0}, {false, -13}}, {0x08, 0x09, 0x01}, true},
        // Masks 3 and 5 share bit 0: the note-off of class 1 clears it from class 0 too.
        {"3,x,5", {{true, 1}, {true, 12}, {false, 13}}, {0x05, 0x07, 0x02}, true},
        // Overlapping masks: a note-off clears every bit of its mask.
        {"3,6", {{true, 0}, {true, 1}, {false, 0}}, {0x03, 0x07, 0x04}, true},
        // No mask table: nothing to keep, nothing sent.
        {"", {{true, 60}, {false, 60}}, {0, 0}, false},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.masks);
        PseudoTerminal device;
        std::ostringstream out;
        SerialSender sender;
        ofxIniSettings settings =
            settingsOf("com=" + device.devicePath() + "\nserialBits=" + c.masks + "\n");
        sender.init(settings, &out);
        ASSERT_TRUE(sender.isOpen()) << out.str();
        // Each change waits for its byte: a device that keeps up sees every state.
        for (size_t i = 0; i < c.events.size(); ++i) {
            if (c.events[i].on)
                sender.sendOn(c.events[i].note, 100, 250);
            else
                sender.sendOff(c.events[i].note);
            EXPECT_EQ(sender.getState(), c.states[i]) << "event " << i;
            if (c.sent) {
                EXPECT_EQ(device.receive(1), Bytes{c.states[i]}) << "event " << i;
            }
        }
        if (!c.sent) {
            EXPECT_EQ(device.receive(1, quietMs), Bytes{});
        }
    }
}

struct ControlCase {
    const char* config;
    bool withDevice;
    int group;
    int value;
    // The byte the device gets, or -1 when it gets none and the byte is printed.
    int sent;
    uint8_t byte;
};

TEST(SerialSender, ControlBytesGoToTheDeviceOnlyWithoutMasks) {
    const ControlCase cases[] = {
        {"", true, 2, 100, 0xA4, 0xA4},
        {"", true, 3, 127, 0xFF, 0xFF},
        // The value is masked, not scaled: 64 sends as 0.
        {"", true, 0, 64, 0x00, 0x00},
        {"", true, 1, 63, 0x7F, 0x7F},
        {"serialBits=1\n", true, 2, 100, -1, 0xA4},
        {"", false, 2, 100, -1, 0xA4},
        {"", false, 1, 5, -1, 0x45},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " device " + std::to_string(c.withDevice) + " group " +
                     std::to_string(c.group) + " value " + std::to_string(c.value));
        PseudoTerminal device;
        std::ostringstream out;
        SerialSender sender;
        std::string config = c.config;
        if (c.withDevice)
            config += "com=" + device.devicePath() + "\n";
        ofxIniSettings settings = settingsOf(config);
        sender.init(settings, &out);
        ASSERT_EQ(sender.isOpen(), c.withDevice) << out.str();
        std::string before = out.str();
        sender.sendControl(c.group, c.value);
        std::string bits(24, '0');
        for (int bit = 7; bit >= 0; --bit)
            bits += (c.byte >> bit) & 1 ? '1' : '0';
        if (c.sent >= 0) {
            EXPECT_EQ(device.receive(1), Bytes{uint8_t(c.sent)});
            EXPECT_EQ(out.str(), before);
        } else {
            EXPECT_EQ(device.receive(1, quietMs), Bytes{});
            EXPECT_EQ(out.str(), before + bits + " ");
        }
    }
}

struct InputCase {
    const char* rules;
    int id;
    Bytes input;
    // The melody plays (its rules are active) once the last byte is read.
    bool playing;
};

TEST(SerialSender, InputBytesReachTheRules) {
    const InputCase cases[] = {
        {"rule5=serial 0; serial 7", 5, {0x81}, true},
        {"rule5=serial 0; serial 7", 5, {0x81, 0x02}, false},
        {"rule5=serial 0; serial 7", 5, {0x02, 0x00, 0x80}, true},
        {"rule9=serial 3", 9, {0xF7}, false},
        {"rule9=serial 3", 9, {0x08}, true},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.rules);
        ofxIniSettings rules = settingsOf(std::string(c.rules) + "\n");
        std::ostringstream ruleOut;
        Conditions::init(rules, ruleOut);
        Melody melody(c.id);
        melody.paused = true;
        ASSERT_EQ(melody.getPlayingState() & 1, 0);

        PseudoTerminal device;
        SharedText text;
        std::ostream out(&text);
        SerialSender sender;
        ofxIniSettings settings = settingsOf("com=" + device.devicePath() + "\n");
        sender.init(settings, &out);
        ASSERT_TRUE(sender.isOpen());
        device.send(c.input);
        // The rules print each byte they are offered, so the text tells when all were read.
        std::string expected = "active " + device.devicePath() + " has bits 0\n";
        for (uint8_t byte : c.input)
            expected += std::to_string(byte) + " ";
        EXPECT_TRUE(eventually([&] { return text.text() == expected; })) << text.text();
        EXPECT_EQ(melody.getPlayingState() & 1, c.playing ? 1 : 0);
    }
    ofxIniSettings none;
    std::ostringstream ignored;
    Conditions::init(none, ignored);
}

// Gives the sender count changes for its device and returns the bytes they stand for, in
// order: without a mask table the control bytes 0, 1, 2, ... (mod 256); with one, the states of
// note-on and note-off of C in turn, a note-on first.
Bytes queueChanges(SerialSender& sender, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        if (sender.hasMasks()) {
            if (i % 2 == 0)
                sender.sendOn(60, 100, 250);
            else
                sender.sendOff(60);
            bytes.push_back(sender.getState());
        } else {
            uint8_t byte = static_cast<uint8_t>(i);
            sender.sendControl(byte >> 6, byte & 0x3F);
            bytes.push_back(byte);
        }
    }
    return bytes;
}

// Well within this, an input byte is acted on and a stop ends the thread, however much waits
// for a stalled device (the reads come every 50 ms); a sender held by its writes takes seconds.
constexpr std::chrono::milliseconds promptly(1000);

struct StallCase {
    const char* name;
    const char* masks;
    // Changes made while the device takes nothing.
    int changes;
};

TEST(SerialSender, StalledDeviceDelaysNeitherInputNorStop) {
    const StallCase cases[] = {
        {"20 control bytes", "", 20},
        {"4096 control bytes", "", 4096},
        {"5000 state changes", "1,2", 5000},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        ofxIniSettings rules = settingsOf("rule5=serial 0\n");
        std::ostringstream ruleOut;
        Conditions::init(rules, ruleOut);
        PseudoTerminal device;
        SharedText text;
        std::ostream out(&text);
        SerialSender sender;
        ofxIniSettings settings =
            settingsOf("com=" + device.devicePath() + "\nserialBits=" + c.masks + "\n");
        sender.init(settings, &out);
        ASSERT_TRUE(sender.isOpen());
        device.stall();
        queueChanges(sender, c.changes);
        device.send({0x01});
        EXPECT_TRUE(within(promptly, [] { return Conditions::isActive(5); }))
            << "the input byte was not acted on";
        // The backlog really waited all along: the device still takes nothing.
        EXPECT_FALSE(device.takesBytes());
        sender.stopThread();
        EXPECT_TRUE(within(promptly, [&] { return sender.hasEnded(); })) << "the stop waited";
        // A sender that waits for its device ends once the device takes its bytes.
        device.resume();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!sender.hasEnded() && std::chrono::steady_clock::now() < deadline)
            device.receive(1 << 16, 50);
        ASSERT_TRUE(sender.hasEnded());
    }
    ofxIniSettings none;
    std::ostringstream ignored;
    Conditions::init(none, ignored);
}

TEST(SerialSender, SlowDeviceThatKeepsTakingIsNoStall) {
    // A device that takes a few bytes at a time, however far behind, is not stalled.
    PseudoTerminal device;
    SharedText text;
    std::ostream out(&text);
    SerialSender sender;
    ofxIniSettings settings = settingsOf("com=" + device.devicePath() + "\n");
    sender.init(settings, &out);
    ASSERT_TRUE(sender.isOpen());
    size_t filled = device.fill();
    queueChanges(sender, 4096);
    size_t taken = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < end)
        taken += device.receive(64, 20).size();
    EXPECT_GT(taken, filled);
    EXPECT_EQ(count(text.text(), "stalled"), 0u) << text.text();
    sender.stopThread();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sender.hasEnded() && std::chrono::steady_clock::now() < deadline)
        device.receive(1 << 16, 50);
    ASSERT_TRUE(sender.hasEnded());
}

struct DrainCase {
    const char* name;
    const char* masks;
    int changes;
    // The device gets only the latest state; else the first maxQueued control bytes in order.
    bool latestOnly;
};

TEST(SerialSender, StalledDeviceIsReportedOnceAndGetsTheLatestStateOrTheFirstControls) {
    const DrainCase cases[] = {
        {"control bytes", "", 5000, false},
        {"states ending on a note-off", "1,2", 5000, true},
    };
    for (const DrainCase& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal device;
        SharedText text;
        std::ostream out(&text);
        SerialSender sender;
        ofxIniSettings settings =
            settingsOf("com=" + device.devicePath() + "\nserialBits=" + c.masks + "\n");
        sender.init(settings, &out);
        ASSERT_TRUE(sender.isOpen());
        device.stall();
        Bytes changes = queueChanges(sender, c.changes);
        Bytes expected = c.latestOnly
                             ? Bytes{changes.back()}
                             : Bytes(changes.begin(), changes.begin() + SerialSender::maxQueued);
        std::string stalled = "serial device " + device.devicePath() +
                              " stalled: it has taken no byte for 1 s; output waits for it, "
                              "input goes on\n";
        EXPECT_TRUE(within(std::chrono::seconds(3), [&] {
            return count(text.text(), stalled) > 0;
        })) << text.text();
        device.resume();
        EXPECT_EQ(device.receive(expected.size()), expected);
        EXPECT_EQ(device.receive(1, quietMs), Bytes{});
        EXPECT_EQ(count(text.text(), "stalled"), 1u) << text.text();
    }
}

struct GoneCase {
    const char* name;
    const char* masks;
    // Notes played after the device went away.
    bool playOn;
};

TEST(SerialSender, DeviceThatGoesAwayIsReportedOnce) {
    const GoneCase cases[] = {
        {"idle", "", false},
        {"while sending states", "1,2,4", true},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal device;
        std::ostringstream out;
        SerialSender sender;
        ofxIniSettings settings =
            settingsOf("com=" + device.devicePath() + "\nserialBits=" + c.masks + "\n");
        sender.init(settings, &out);
        ASSERT_TRUE(sender.isOpen());
        EXPECT_TRUE(registered(&sender));
        device.closeMaster();
        if (c.playOn)
            for (int note = 0; note < 30; ++note)
                sender.sendOn(note, 100, 10);
        ASSERT_TRUE(eventually([&] { return sender.hasEnded(); }));
        EXPECT_FALSE(sender.isActive());
        EXPECT_FALSE(registered(&sender));
        std::string said = out.str();
        EXPECT_EQ(count(said, "serial device " + device.devicePath() + " went away"), 1u) << said;
        // The program goes on: the state is still kept, control bytes are printed.
        sender.sendOn(2, 100, 10);
        sender.sendControl(2, 100);
        EXPECT_EQ(out.str(), said + SerialSender::bitText(0xA4));
        EXPECT_EQ(sender.getState(), c.playOn ? 0x07 : 0x00);
    }
}

TEST(SerialSender, StopAllEndsTheReaderWhichLeavesTheRegistry) {
    PseudoTerminal device;
    std::ostringstream out;
    SerialSender sender;
    ofxIniSettings settings = settingsOf("com=" + device.devicePath() + "\n");
    sender.init(settings, &out);
    ASSERT_TRUE(registered(&sender));
    AllThreads::stopAll();
    ASSERT_TRUE(eventually([&] { return sender.hasEnded(); }));
    EXPECT_FALSE(registered(&sender));
    EXPECT_EQ(out.str(), "active " + device.devicePath() + " has bits 0\n");
}

// "com" takes a path, wherever it lies, or a device's name under /dev: the device opens
// and the control bytes reach it.
TEST(SerialSender, DeviceNamedByAPathOrByItsNameUnderDev) {
    PseudoTerminal device;
    std::string link = makeTempFolder() + "/serial-device";
    std::filesystem::create_symlink(device.devicePath(), link);
    const std::string names[] = {device.devicePath(), link, device.devicePath().substr(5)};
    uint8_t byte = 0x41;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::ostringstream out;
        SerialSender sender;
        ofxIniSettings settings = settingsOf("com=" + name + "\n");
        sender.init(settings, &out);
        ASSERT_TRUE(sender.isOpen()) << out.str();
        EXPECT_EQ(out.str(), "active " + name + " has bits 0\n");
        sender.sendControl(byte >> 6, byte & 0x3F);
        EXPECT_EQ(device.receive(1), Bytes{byte});
        ++byte;
    }
}

struct BadConfigCase {
    std::string config;
    // What the message says; empty: nothing is said.
    std::string said;
};

TEST(SerialSender, BadConfigIsReportedAndLeavesTheSenderInactive) {
    PseudoTerminal device;
    const BadConfigCase cases[] = {
        {"", ""},
        {"com=/dev/no-such-serial-device\n",
         "serial: cannot open /dev/no-such-serial-device: No such file or directory\n"
         "serial devices: "},
        {"com=no-such-serial-device\n",
         "serial: cannot open /dev/no-such-serial-device: No such file or directory\n"},
        {"com=/no-such-serial-device\n",
         "serial: cannot open /no-such-serial-device: No such file or directory\n"},
        {"com=/dev/null\n", "serial: /dev/null is not a serial device"},
        {"com=" + device.devicePath() + "\nrate=12345\n",
         "serial: baud rate 12345 is not supported\n"},
        {"com=" + device.devicePath() + "\nrate=0\n", "serial: baud rate 0 is not supported\n"},
    };
    for (const BadConfigCase& c : cases) {
        SCOPED_TRACE(c.config);
        std::ostringstream out;
        SerialSender sender;
        ofxIniSettings settings = settingsOf(c.config);
        sender.init(settings, &out);
        EXPECT_FALSE(sender.isOpen());
        EXPECT_FALSE(sender.isActive());
        EXPECT_FALSE(registered(&sender));
        EXPECT_FALSE(sender.isThreadRunning());
        if (c.said.empty())
            EXPECT_EQ(out.str(), "");
        else
            EXPECT_EQ(out.str().rfind(c.said, 0), 0u) << out.str();
        EXPECT_EQ(out.str().find("active"), std::string::npos);
        // State is kept and control bytes are printed, with nothing to send them to.
        sender.sendOn(60, 100, 10);
        sender.sendControl(3, 1);
        EXPECT_EQ(out.str().substr(out.str().size() - 33), SerialSender::bitText(0xC1));
    }
}
} // namespace
