/*
 * Tests Commander both as the recorder and as the player of command files. When recording, openOut
 * writes a "0 Z" line, and each action then becomes one line holding its time in milliseconds, a
 * letter and its arguments. A write failure is reported once and recording carries on with whole
 * lines. Lines made under appLock wait for the lock's release, and two threads never mix their
 * lines. When replaying, lines run in file order once their time has come, a loop line starts the
 * file again, and bad lines are skipped or reported as ignored. A round trip records a performance
 * in one program, replays it in a second one, and compares what both did and recorded.
 */
#include "engine/Melody.h"
#include "platform/AppLockGuard.h"
#include "platform/ofClock.h"
#include "platform/ofxMidiMessage.h"
#include "remote/Commander.h"
#include "support/HeadlessApp.h"
#include "support/MidiMessages.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Splits text at newlines; a final newline gives no empty last entry, because getline stops there.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// A recorder on a clock moved by hand, writing into a folder of its own.
class CommandFile : public testing::Test {
protected:
    // Each test installs the manual clock and removes it afterwards, so that the system clock is
    // back for other tests.
    void SetUp() override { ofSetClock(&clock); }
    void TearDown() override { ofSetClock(nullptr); }

    // The Commander is made at clock 5000, and recorded times count from that moment.
    ofManualClock clock{5000};
    std::string folder = makeTempFolder();
};

TEST_F(CommandFile, EachRecordedActionIsOneTimedLine) {
    Commander commander;
    // Opening 250 ms after the Commander was made does not move the time base: the key at clock
    // 6500 is stamped 1500, not 1250.
    clock.advance(250);
    std::string path = folder + "/performance.txt";
    commander.openOut(path);
    struct Case {
        int at;
        std::function<void(Commander&)> record;
        const char* line; // empty: nothing is written
    };
    // The argument order in the file differs from the call: value(8, 0.5f, 3) is written as V 8 3
    // 0.5. Floats print with six significant digits. Control characters in texts and names become
    // blanks, so a text cannot start a new line. Controls keep only the controller and the value,
    // while notes keep the channel, status, note and velocity. Program changes and blank names
    // write nothing.
    const Case cases[] = {
        {1500, [](Commander& c) { c.key(112); }, "1500 K 112"},
        {1600, [](Commander& c) { c.value(8, 0.5f, 3); }, "1600 V 8 3 0.5"},
        {1600, [](Commander& c) { c.value(1, 100, -1); }, "1600 V 1 -1 100"},
        {1650, [](Commander& c) { c.value(7, 1.0f / 3, 2); }, "1650 V 7 2 0.333333"},
        {1700, [](Commander& c) { c.svalue(10, "MIDI", -1); }, "1700 A 10 -1=MIDI"},
        {1700, [](Commander& c) { c.svalue(11, "a = b", 2); }, "1700 A 11 2=a = b"},
        {1800, [](Commander& c) { c.svalue(10, "x\n9 K 27\r\ty\x7f", 0); },
         "1800 A 10 0=x 9 K 27  y "},
        {1900, [](Commander& c) { c.select(4); }, "1900 T 4"},
        {2000, [](Commander& c) { c.goTo(12.5f, 200); }, "2000 G 12.5 200"},
        {2100, [](Commander& c) { c.midi(midiMessage(MIDI_CONTROL_CHANGE, 1, 7, 100, 0)); },
         "2100 M 7 100"},
        {2200, [](Commander& c) { c.midi(midiMessage(MIDI_NOTE_ON, 2, 60, 90, -1)); },
         "2200 N 2 144 60 90"},
        {2300, [](Commander& c) { c.midi(midiMessage(MIDI_NOTE_OFF, 2, 60, 0, 0)); },
         "2300 N 2 128 60 0"},
        {2400, [](Commander& c) { c.midi(midiMessage(MIDI_PROGRAM_CHANGE, 1, 5, 0, 0)); }, ""},
        {2500, [](Commander& c) { c.scale("just.scl"); }, "2500 L just.scl"},
        {2600, [](Commander& c) { c.image("two words.png"); }, "2600 I two words.png"},
        {2700, [](Commander& c) { c.restored("melodies-1.txt"); }, "2700 S melodies-1.txt"},
        {2800, [](Commander& c) { c.image("x\ny.png"); }, "2800 I x y.png"},
        {2900, [](Commander& c) { c.image(""); }, ""},
        {2900, [](Commander& c) { c.scale(" \t"); }, ""},
        {2900, [](Commander& c) { c.restored(""); }, ""},
        {2900, [](Commander& c) { c.restored("\r\n"); }, ""},
    };
    // openOut has already written the 0 Z line before any action is recorded.
    std::string expected = "0 Z\n";
    for (const Case& c : cases) {
        clock.set(5000 + c.at);
        c.record(commander);
        if (*c.line)
            expected += std::string(c.line) + "\n";
        // Each line is in the file as soon as it is recorded.
        EXPECT_EQ(readTextFile(path), expected) << c.line;
    }
}

TEST_F(CommandFile, FilesThatCannotBeOpened) {
    Commander commander;
    std::string missing = folder + "/no-such-folder/performance.txt";
    // An output that cannot be opened prints one error, and the key recorded afterwards prints
    // nothing. A missing input file, and act on it, print nothing either.
    CaptureStdout();
    commander.openOut(missing);
    commander.key(112);
    commander.openIn(folder + "/no-such-file.txt");
    commander.act();
    EXPECT_EQ(GetCapturedStdout(), "Error opening " + missing + "\n");
}

// A device that is always full: the failure is reported once, the program goes on.
TEST_F(CommandFile, AFullDiskIsReportedOnce) {
    Commander commander;
    CaptureStdout();
    // /dev/full accepts the open but fails each write with ENOSPC, including the Z line and three
    // keys. Even so, only one message appears, carrying the system's error text.
    commander.openOut("/dev/full");
    for (int key : {112, 113, 114})
        commander.key(key);
    EXPECT_EQ(GetCapturedStdout(), "Error writing /dev/full: No space left on device\n");
}

// A disk that fills up, part of the way through a line, and has room again later: the file
// holds only whole lines, the failure and the return are reported once each.
TEST_F(CommandFile, RecordingResumesWithWholeLinesWhenTheDiskHasRoomAgain) {
    enum Disk { room, fillsMidLine, full };
    Disk disk = room;
    // Replaces ::write for the recorder. In the fillsMidLine state it writes half the bytes and
    // then makes the disk full, so the next write fails.
    auto writer = [&disk](int fd, const void* data, size_t size) -> ssize_t {
        if (disk == full) {
            errno = ENOSPC;
            return -1;
        }
        if (disk == fillsMidLine) {
            disk = full;
            return ::write(fd, data, size / 2);
        }
        return ::write(fd, data, size);
    };
    struct Step {
        Disk disk;
        int key;
        std::string file, printed;
    };
    const std::string path = folder + "/performance.txt";
    // Keys 113 and 114 are lost while the disk is full, so key 115 reports 2 lost lines, and the
    // half-written 113 never shows in the file. Later only key 117 is lost, so key 118 reports 1.
    const Step steps[] = {
        {room, 112, "0 Z\n0 K 112\n", ""},
        {fillsMidLine, 113, "0 Z\n0 K 112\n",
         "Error writing " + path + ": No space left on device\n"},
        {full, 114, "0 Z\n0 K 112\n", ""},
        {room, 115, "0 Z\n0 K 112\n0 K 115\n", "Writing " + path + " again; lines lost: 2\n"},
        {room, 116, "0 Z\n0 K 112\n0 K 115\n0 K 116\n", ""},
        {full, 117, "0 Z\n0 K 112\n0 K 115\n0 K 116\n",
         "Error writing " + path + ": No space left on device\n"},
        {room, 118, "0 Z\n0 K 112\n0 K 115\n0 K 116\n0 K 118\n",
         "Writing " + path + " again; lines lost: 1\n"},
    };
    Commander commander;
    // The second argument passes the test's own writer, which controls when writes fail.
    commander.openOut(path, writer);
    for (const Step& step : steps) {
        disk = step.disk;
        CaptureStdout();
        commander.key(step.key);
        EXPECT_EQ(GetCapturedStdout(), step.printed) << step.key;
        EXPECT_EQ(readTextFile(path), step.file) << step.key;
    }
}

TEST_F(CommandFile, RecordingIntoTheReplayedFileIsRefused) {
    const std::string played = "0 Z\n100 K 112\n";
    std::ofstream(folder + "/play.txt") << played;
    Commander commander;
    commander.openIn(folder + "/play.txt");
    // A different spelling of the same path is refused too.
    for (const std::string& name : {folder + "/play.txt", folder + "/./play.txt"}) {
        CaptureStdout();
        commander.openOut(name);
        commander.key(113);
        EXPECT_EQ(GetCapturedStdout(),
                  "Error opening " + name + ": it is the command file being replayed\n");
        // The refused open leaves the replayed file untouched.
        EXPECT_EQ(readTextFile(folder + "/play.txt"), played);
    }
    // The refusal does not stop a later openOut to another file.
    commander.openOut(folder + "/other.txt");
    commander.key(113);
    EXPECT_EQ(readTextFile(folder + "/other.txt"), "0 Z\n0 K 113\n");
}

// The MIDI input thread records while it holds appLock (keys of MIDI controllers): the file
// is written once the lock is released, in the order recorded.
TEST_F(CommandFile, LinesRecordedUnderTheAppLockWaitForItsRelease) {
    Commander commander;
    std::string path = folder + "/performance.txt";
    commander.openOut(path);
    RecursiveMutex appLock;
    {
        // These guards nest on the recursive mutex, and the recorded lines wait until the
        // outermost guard releases it.
        AppLockGuard guard(&appLock);
        commander.key(1);
        {
            AppLockGuard inner(&appLock);
            commander.key(2);
        }
        // While the lock is held, only the Z line is in the file and keys 1 and 2 are still
        // waiting.
        EXPECT_EQ(readTextFile(path), "0 Z\n");
        // The writes see the lock free: another thread could take it now.
        commander.key(3);
    }
    commander.key(4);
    // After the release, the held lines come out in the order recorded, ahead of key 4.
    EXPECT_EQ(readTextFile(path), "0 Z\n0 K 1\n0 K 2\n0 K 3\n0 K 4\n");
}

TEST_F(CommandFile, TwoThreadsRecordWholeLines) {
    Commander commander;
    std::string path = folder + "/performance.txt";
    commander.openOut(path);
    const int count = 2000;
    RecursiveMutex appLock;
    std::thread midiThread([&] {
        for (int i = 0; i < count; ++i) {
            // Every other line under the lock, as the key mapper's keys are.
            AppLockGuard guard(i % 2 ? &appLock : nullptr);
            commander.midi(midiMessage(MIDI_CONTROL_CHANGE, 1, 7, i % 128, 0));
            commander.value(1, i, -1);
        }
    });
    for (int i = 0; i < count; ++i) {
        clock.advance(1);
        // Advancing the clock gives the main thread's keys rising times while the MIDI thread is
        // writing.
        commander.key(i);
    }
    midiThread.join();
    std::vector<std::string> written = lines(readTextFile(path));
    // One Z line, plus 2000 each of keys, controls and values.
    ASSERT_EQ(written.size(), 1u + 3 * count);
    EXPECT_EQ(written[0], "0 Z");
    const std::regex keyLine("\\d+ K (\\d+)"), controlLine("\\d+ M 7 (\\d+)"),
        valueLine("\\d+ V 1 -1 (\\d+)");
    int keys = 0, controls = 0, values = 0;
    // Each line must match one whole pattern, and within each kind the numbers must run in the
    // order sent, with controls wrapping at 128. A torn or mixed line matches none of the three
    // patterns.
    for (size_t i = 1; i < written.size(); ++i) {
        std::smatch match;
        if (std::regex_match(written[i], match, keyLine))
            EXPECT_EQ(std::stoi(match[1]), keys++);
        else if (std::regex_match(written[i], match, controlLine))
            EXPECT_EQ(std::stoi(match[1]), controls++ % 128);
        else if (std::regex_match(written[i], match, valueLine))
            EXPECT_EQ(std::stoi(match[1]), values++);
        else
            ADD_FAILURE() << "line " << i << ": " << written[i];
    }
    EXPECT_EQ(keys, count);
    EXPECT_EQ(controls, count);
    EXPECT_EQ(values, count);
}

// The program, replaying on a clock moved by hand.
class CommandReplay : public HeadlessApp {
protected:
    std::string config() const override { return "image=a.png\n"; }
    // Installs the manual clock before the program is built, so its start and its frames use the
    // clock that starts at 1000.
    std::unique_ptr<testApp> makeApp() override {
        ofSetClock(&clock);
        return HeadlessApp::makeApp();
    }

    // Starts replaying text as a command file, with a player made now.
    void play(const std::string& text) {
        std::string path = folder + "/replayed.txt";
        std::ofstream(path) << text;
        // A fresh player for each replay, so nothing carries over from an earlier one.
        player = std::make_unique<Commander>();
        player->app = app.get();
        // start is taken before openIn, so that frame times are measured from when the player was
        // made.
        start = clock.elapsedMillis();
        player->openIn(path);
    }

    // One frame, ms after the player was made.
    void frameAt(int ms) {
        clock.set(start + ms);
        player->act();
    }

    // Replays text with one frame at each of the times; what the program printed.
    std::string replay(const std::string& text, const std::vector<int>& frames) {
        CaptureStdout();
        play(text);
        for (int at : frames)
            frameAt(at);
        return GetCapturedStdout();
    }

    // The melody ids of the picture in list order.
    std::vector<int> ids() {
        std::vector<int> all;
        for (Melody* m : app->analyzer.melodies)
            all.push_back(m->id);
        return all;
    }

    ofManualClock clock{1000};
    std::unique_ptr<Commander> player;
    uint64_t start = 0;
};

TEST_F(CommandReplay, LinesRunAtTheirTimesAfterTheClockReset) {
    std::vector<int> id = ids();
    ASSERT_GE(id.size(), 2u);
    std::string t1 = std::to_string(id[1]), t0 = std::to_string(id[0]);
    // The 250 line comes after the 300 line, so it cannot run before it: both run in the frame 300
    // ms after the first frame, in file order.
    std::string file = "0 Z\n150 K 112\n300 T " + t1 + "\n250 K 112\n2000 T " + t0 + "\n";
    struct Step {
        int at; // ms after the first frame
        std::vector<std::string> calls;
    };
    // The first frame comes 200 ms after the player was made: what is stamped up to then runs
    // at once, the rest at its time after the "Z" line.
    const Step steps[] = {
        {0, {"key 112"}},         {299, {}},  {300, {"select " + t1, "key 112"}}, {1999, {}},
        {2000, {"select " + t0}}, {5000, {}},
    };
    // One frame at a time, to see what each one runs.
    CaptureStdout();
    play(file);
    for (const Step& s : steps) {
        // Clears the calls the app made to its peers, so each step sees only what its own frame
        // caused.
        recorded.peers.calls.clear();
        frameAt(200 + s.at);
        std::vector<std::string> keysAndSelects;
        for (const std::string& call : recorded.peers.calls)
            if (call.rfind("key ", 0) == 0 || call.rfind("select ", 0) == 0)
                keysAndSelects.push_back(call);
        EXPECT_EQ(keysAndSelects, s.calls) << "frame at " << s.at;
    }
    EXPECT_NE(GetCapturedStdout().find("Completed reading\n"), std::string::npos);
}

TEST_F(CommandReplay, TheLoopLineStartsTheFileAgain) {
    bool paused = melody->paused;
    // Key 112 is 'p', and pressing it twice leaves paused as it was. The loop at 1000 starts the
    // file again, so its 100 K line runs again at 1100.
    std::string said = replay("0 Z\n100 K 112\n1000 0\n", {0, 100, 999, 1000, 1000, 1099, 1100});
    // Pressed once before the loop line and once after.
    std::vector<std::string> keys;
    for (const std::string& call : recorded.peers.calls)
        if (call.rfind("key ", 0) == 0)
            keys.push_back(call);
    EXPECT_EQ(keys, (std::vector<std::string>{"key 112", "key 112"}));
    EXPECT_EQ(melody->paused, paused);
    // Because the loop line restarts the file instead of ending it, seekg 0 is printed and
    // Completed reading never is.
    EXPECT_NE(said.find("seekg 0\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Completed reading"), std::string::npos) << said;
}

TEST_F(CommandReplay, LineEndsIgnoredKeysAndBadLines) {
    std::string id = std::to_string(ids().back());
    // Every file ends with a select, to show whether the replay got that far.
    const std::string then = "0 T " + id + "\n";
    const std::string done = "Completed reading";
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> recorded;
        std::vector<std::string> said; // the "ignored" lines and the end of the replay
    };
    // A value line V id slot value reaches the peers as value id value slot. A line with no time
    // or no letter ends the replay with Completed reading and runs nothing after it, while an
    // unreadable first line ends it with no message. Bad keys, values and texts, keys outside the
    // key codes, blank names and unknown letters are skipped silently. Bad MIDI lines, clicks and
    // selects print ignored followed by their arguments.
    const Case cases[] = {
        {"CR line ends",
         "0 Z\r\n0 T " + id + "\r\n0 V 5 -1 3\r\n",
         {"select " + id, "value 5 3 -1"},
         {done}},
        {"no final line end", "0 Z\n0 T " + id, {"select " + id}, {done}},
        {"only a line without end", "0 T " + id, {"select " + id}, {done}},
        // 103 is on the default ignore list.
        {"ignored key", "0 K 103\n" + then, {"select " + id}, {done}},
        {"texts", "0 A 10 -1=MIDI\n" + then, {"svalue 10 MIDI -1", "select " + id}, {done}},
        {"MIDI lines",
         "0 M 7 100\n0 N 1 144 60 100\n0 N 1 128 60 0\n",
         {"midi 176 0 0 0 7 100", "midi 144 1 60 100 0 0", "midi 128 1 60 0 0 0"},
         {done}},
        {"blank lines", "0 Z\n\n \t\n\r\n" + then, {"select " + id}, {done}},
        {"a line without a time", "0 Z\nhello\n" + then, {}, {done}},
        {"a line without a letter", "0 Z\n0\n" + then, {}, {done}},
        {"a first line that cannot be read", "K 112\n" + then, {}, {}},
        {"bad keys", "0 K x\n0 K\n" + then, {"select " + id}, {done}},
        {"keys outside the key codes", "0 K -1\n0 K 32880\n" + then, {"select " + id}, {done}},
        {"bad values", "0 V 8 x\n0 V 8 1 nan\n" + then, {"select " + id}, {done}},
        {"bad texts", "0 A 10 -1 MIDI\n0 A x=MIDI\n" + then, {"select " + id}, {done}},
        {"bad MIDI lines",
         "0 M \t7\n0 N 1 144 60\n" + then,
         {"select " + id},
         {"ignored 7", "ignored 1 144 60", done}},
        {"a MIDI line that is no note",
         "0 N 1 176 7 10\n" + then,
         {"select " + id},
         {"ignored 1 176 7 10", done}},
        {"bad clicks and selects",
         "0 G 1\n0 T x\n" + then,
         {"select " + id},
         {"ignored 1", "ignored x", done}},
        {"blank names", "0 I \n0 S\n0 L \t\n" + then, {"select " + id}, {done}},
        {"an unknown letter", "0 Q 1 2\n" + then, {"select " + id}, {done}},
    };
    for (const Case& c : cases) {
        recorded.peers.calls.clear();
        // A single frame far past every stamp runs the whole file at once.
        std::string said = replay(c.file, {100000});
        EXPECT_EQ(recorded.peers.calls, c.recorded) << c.name;
        std::vector<std::string> ignored;
        for (const std::string& line : lines(said))
            if (line.rfind("ignored ", 0) == 0 || line == done)
                ignored.push_back(line);
        EXPECT_EQ(ignored, c.said) << c.name << "\n" << said;
    }
    // The key came through the same road as a live one, the MIDI lines not to the peers.
    for (const std::string& call : mirrored.calls)
        EXPECT_EQ(call.rfind("midi", 0), std::string::npos) << call;
}

TEST_F(CommandReplay, QueuedCommands) {
    std::string id = std::to_string(ids().back());
    struct Case {
        std::string command;
        std::vector<std::string> recorded;
        std::string said;
    };
    // Z, 0 and unknown letters print ignored, then the letter, of, then the command. Bad M, N, G
    // and T commands print the whole command as given. Bad K, V and A commands, keys outside the
    // key codes and blank names vanish with no message.
    const Case cases[] = {
        {" M 7 100", {"midi 176 0 0 0 7 100"}, ""},
        {"N 1 144 60 100\r", {"midi 144 1 60 100 0 0"}, ""},
        {"  T " + id, {"select " + id}, ""},
        {"V 5 -1 3", {"value 5 3 -1"}, ""},
        {"A 10 -1=MIDI", {"svalue 10 MIDI -1"}, ""},
        {"I a.png", {"image a.png"}, ""},
        {"K 103", {}, ""},
        {"K 32880", {}, ""},
        {"I  \t", {}, ""},
        {"Z", {}, "ignored Z of Z\n"},
        {"0", {}, "ignored 0 of 0\n"},
        {"q 1", {}, "ignored q of q 1\n"},
        {"M 7", {}, "ignored M 7\n"},
        {" N 1 176 7 10", {}, "ignored  N 1 176 7 10\n"},
        {"G 1", {}, "ignored G 1\n"},
        {"T x", {}, "ignored T x\n"},
        {"K x", {}, ""},
        {"V 8 x", {}, ""},
        {"A 10 -1", {}, ""},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        recorded.peers.calls.clear();
        mirrored.calls.clear();
        CaptureStdout();
        // act with a string runs one command at once, with no time; leading blanks and a trailing
        // CR are accepted.
        app->commander.act(c.command);
        finishLoad(*app);
        std::string said = GetCapturedStdout();
        EXPECT_EQ(recorded.peers.calls, c.recorded) << c.command;
        // The actions print lines of their own.
        std::string ignored;
        for (const std::string& line : lines(said))
            if (line.rfind("ignored ", 0) == 0)
                ignored += line + "\n";
        EXPECT_EQ(ignored, c.said) << c.command;
        // MIDI from the queue carries no port: never mirrored.
        if (c.command.find_first_of("MN") < 3) {
            EXPECT_TRUE(mirrored.calls.empty()) << c.command;
        }
    }
}

// A performance recorded from start-up, then replayed from start-up by a second program
// which records it again.
class CommandRoundTrip : public CommandReplay {
protected:
    std::string config() const override {
        // Both programs share the start image and the same settings. The first only records, while
        // the second plays the first one's recording and records it again.
        std::string both = "image=a.png\ntickCh=7\n";
        // played stays empty until the test fills it, so the first program made only records.
        if (played.empty())
            return both + "record=performance.txt\n";
        return both + "play=" + played + "\nrecord=replayed.txt\n";
    }

    // What the program did, as far as the performance reaches.
    std::string state() {
        std::ostringstream text;
        // Gathers what the performance can change: the current melody, baseTick, and each melody's
        // paused, veloOffset and echo. As text, the two programs can then be compared directly.
        text << "current " << app->controller.getCurrentMelody()->id << " tick " << app->baseTick
             << "\n";
        for (Melody* m : app->analyzer.melodies)
            text << m->id << " paused " << m->paused << " volume " << m->veloOffset << " echo "
                 << m->echo << "\n";
        return text.str();
    }

    // Replayed MIDI is never mirrored, so MIDI calls are left out of the comparison.
    std::vector<std::string> mirroredWithoutMidi() {
        std::vector<std::string> calls;
        for (const std::string& call : mirrored.calls)
            if (call.rfind("midi", 0) != 0)
                calls.push_back(call);
        return calls;
    }

    std::string played;
};

TEST_F(CommandRoundTrip, ReplayDoesWhatTheRecordingDid) {
    app->recorder = &app->commander;
    const uint64_t start = 1000; // the clock when the program was made
    std::vector<int> id = ids();
    ASSERT_GE(id.size(), 2u);
    const std::pair<int, std::function<void(testApp&)>> performance[] = {
        {1500, [](testApp& a) { a.keyPressed('p'); }},
        {1700, [&](testApp& a) { a.select(id[1]); }},
        {1800, [](testApp& a) { a.keyPressed('p'); }},
        {1800, [](testApp& a) { a.setValue(volumeId, 40, -1, true); }},
        {2100, [](testApp& a) { a.setStrValue(destId, "MIDI", -1, true); }},
        {2300,
         [](testApp& a) {
             ofxMidiMessage control = midiMessage(MIDI_CONTROL_CHANGE, 1, 7, 64, -1);
             a.newMidiMessage(control);
         }},
        {2500, [](testApp& a) { a.keyPressed('+'); }},
        {2600, [&](testApp& a) { a.select(id[0]); }},
        {2700, [](testApp& a) { a.setValue(echoId, 3, -1, true); }},
    };
    CaptureStdout();
    // Each action runs with the clock at 1000 plus its time, so it is stamped with exactly that
    // time.
    for (const auto& [at, act] : performance) {
        clock.set(start + at);
        act(*app);
    }
    GetCapturedStdout();
    std::string recording = readTextFile(folder + "/performance.txt");
    std::string did = state();
    std::vector<std::string> mirroredThen = mirroredWithoutMidi();
    std::vector<std::string> recordedLines = lines(recording);
    // The file holds the Z line, the start image line and one line per action.
    ASSERT_EQ(recordedLines.size(), 2u + std::size(performance)) << recording;
    EXPECT_EQ(recordedLines[0], "0 Z");
    // The start image line's time depends on start-up, so only the part after its first space is
    // compared.
    EXPECT_EQ(recordedLines[1].substr(recordedLines[1].find(' ')), " I a.png");
    EXPECT_EQ(recordedLines[2], "1500 K 112");

    played = folder + "/performance.txt";
    // With played now set, TearDown and SetUp build the second program, which replays
    // performance.txt and records into replayed.txt.
    TearDown();
    // The closing moved the clock by the time it waited; the second program starts at a time
    // set here, so its frames can fall on the recorded times.
    const uint64_t replayStart = 10000;
    clock.set(replayStart);
    SetUp();
    app->recorder = &app->commander;
    mirrored.calls.clear();
    CaptureStdout();
    for (const std::string& line : recordedLines) {
        // std::stoi reads each line's leading time, so each update falls exactly on a recorded
        // stamp.
        clock.set(replayStart + std::stoi(line));
        app->update();
        finishLoad(*app);
    }
    std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("Completed reading"), std::string::npos) << said;
    EXPECT_EQ(state(), did);
    EXPECT_EQ(mirroredWithoutMidi(), mirroredThen);
    // Recorded again line for line, after the start image of the second program.
    std::vector<std::string> again = lines(readTextFile(folder + "/replayed.txt"));
    ASSERT_GE(again.size(), 2u);
    // Drops the second program's own start image line, which carries a time of its own.
    again.erase(again.begin() + 1);
    EXPECT_EQ(again, recordedLines);
}
} // namespace
