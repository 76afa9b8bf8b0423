/*
 * Checks the command lists bound to Ctrl letters in the settings, each a semicolon-separated list
 * of P (program change) and C (control change) commands. The first test drives the router
 * directly: two JACK test ports are opened, a table of cases selects a port and a key, and each
 * case compares both the text sendCustomMidi returns and the messages each port got. After each
 * case, a sentinel sent to both ports marks where that case's messages end. The second test runs
 * the whole program and presses Ctrl+B in its window.
 */
#include "playback/MidiOut.h"
#include "support/ChildProcess.h"
#include "support/JackTestPort.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Sent last on a router port, so everything sent before it has arrived once it has.
const MidiBytes sentinel = {0xBF, 119, 119};

// selected is stored in MidiOut::selected, and key is passed to sendCustomMidi; onA and onB are
// the messages expected on each port before the sentinel.
struct CustomCase {
    int selected;
    int key;
    const char* expected;
    std::vector<MidiBytes> onA, onB;
};

// Port 0 looks up midictl plus a letter, port 1 looks up midi1ctl plus a letter; the cases show
// the letter is '`' plus the key, so key 17 gives 'q' and key 0 gives '`'.
const char* const bindings = "midictla=P,1,5;C,1,7,100\n"
                             "midictlc=C,1,7\n"
                             "midictld=P,1,5;P,2\n"
                             "midictle=X,1,2;P,1,5\n"
                             "midictlf=P\n"
                             "midictlg=S,1\n"
                             "midictlh=p,1,5\n"
                             "midictlj=P,1,5;C,17,7,1;C,1,7,2\n"
                             "midictlk=P,1,128;C,2,7,64; C,2,128,1 ;P,0,3\n"
                             "midictll=C,0,7,1;C,1,7,300;P,1,9\n"
                             "midictl`=P,16,127,3 ; ; C, 16, 0, 0, 9\n"
                             "midi1ctlb=C,2,7,64;P,2,9\n";

// Channel 1 is the low nibble 0, so P,1,5 gives {0xC0, 5}. In the ` case, fields past those a
// command needs are not sent: P,16,127,3 gives {0xCF, 127}. Spaces and the empty item are
// tolerated there.
const CustomCase cases[] = {
    {0, 17, "ERROR: no command found for midictlq", {}, {}},
    {0, 1, "midictla P,1,5;C,1,7,100", {{0xC0, 5}, {0xB0, 7, 100}}, {}},
    {0, 3, "ERROR: invalid control command C,1,7 for midictlc", {}, {}},
    {0, 4, "ERROR: invalid program change command P,1,5;P,2 for midictld", {{0xC0, 5}}, {}},
    {0, 5, "midictle X,1,2;P,1,5", {{0xC0, 5}}, {}},
    {0, 6, "ERROR: invalid command P for midictlf", {}, {}},
    {0, 7, "ERROR: sysex commands not implemented", {}, {}},
    {0, 8, "midictlh p,1,5", {}, {}},
    // A command with a number out of range is skipped and named; the rest of the list goes out.
    {0, 10, "ERROR: number out of range in C,17,7,1 for midictlj", {{0xC0, 5}, {0xB0, 7, 2}}, {}},
    {0,
     11,
     "ERROR: number out of range in P,1,128;C,2,128,1;P,0,3 for midictlk",
     {{0xB1, 7, 64}},
     {}},
    {0, 12, "ERROR: number out of range in C,0,7,1;C,1,7,300 for midictll", {{0xC0, 9}}, {}},
    {0, 0, "midictl` P,16,127,3 ; ; C, 16, 0, 0, 9", {{0xCF, 127}, {0xBF, 0, 0}}, {}},
    {1, 2, "midi1ctlb C,2,7,64;P,2,9", {}, {{0xB1, 7, 64}, {0xC1, 9}}},
    {1, 1, "ERROR: no command found for midi1ctla", {}, {}},
};

// Each bound letter on the selected port: the text returned and the messages each port got.
TEST(CustomMidi, CommandListsTable) {
    JackTestPort a("cma"), b("cmb");
    ofxIniSettings settings;
    settings.parse("midiout=" + a.name() + "\nmidiout1=" + b.name() + "\n" + bindings);
    MidiOut midiOut;
    CaptureStdout();
    midiOut.init(settings);
    GetCapturedStdout();
    // Both midiout and midiout1 must have opened for the port-1 cases to mean anything.
    ASSERT_EQ(MidiOut::num, 2);
    for (const CustomCase& c : cases) {
        SCOPED_TRACE(c.expected);
        // The selected port decides which binding family is read; with selected 1, key 1 looks up
        // midi1ctla.
        MidiOut::selected = c.selected;
        CaptureStdout();
        EXPECT_EQ(midiOut.sendCustomMidi(c.key, settings), c.expected);
        GetCapturedStdout();
        // Channel 16, controller 119, value 119 is exactly the sentinel {0xBF, 119, 119}.
        MidiOut::midis[0]->sendControlChange(16, 119, 119);
        MidiOut::midis[1]->sendControlChange(16, 119, 119);
        // The expected lists omit the sentinel, so receiveUntil returns only what came before it.
        EXPECT_EQ(a.receiveUntil(sentinel), c.onA);
        EXPECT_EQ(b.receiveUntil(sentinel), c.onB);
    }
    // The static would otherwise carry port 1 into later tests.
    MidiOut::selected = 0;
}

// Ctrl with a letter typed into the program's window sends that letter's list.
TEST(CustomMidi, CtrlLetterInTheWindowSendsTheList) {
    JackTestPort port("cmkeys");
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(
        "image=shapes.png\nmidiout=" + port.name() +
        "\nmidictlb=P,3,7;C,3,10,20\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    std::vector<MidiBytes> got;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        // "/te/start": set-up is done and keys are taken.
        std::string window = startedWindow(receiver, pid);
        ASSERT_FALSE(window.empty());
        press(window, "ctrl+b");
        // The awaited message is the list's last command, C,3,10,20 on channel 3.
        got = port.receiveUntil({0xB2, 10, 20}, 1, 20000);
        // Escape then Return ends the program, so the status can be checked.
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_FALSE(got.empty()) << r.output;
    // The message waited for is left out, so the last kept is the program change P,3,7 sent before
    // it.
    EXPECT_EQ(got.back(), (MidiBytes{0xC2, 7})) << r.output;
}
} // namespace
