#include "support/ChildProcess.h"
#include "support/JackTestPort.h"
#include "support/JackTestSender.h"
#include "support/TempFolder.h"
#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sched.h>
#include <thread>

// The real program steered from a JACK MIDI port: notes and unclaimed controllers pass through
// to its MIDI output (the ports drained by a thread that runs realtime when JACK does, the
// dispatch on an ordinary one), a rule controller lets a paused melody play, the tick controller
// changes its pace and the play button starts the selected melody.
namespace {
using Clock = std::chrono::steady_clock;

bool isNoteOn(const MidiBytes& m) {
    return m.size() >= 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0;
}

int noteOns(const std::vector<MidiBytes>& messages) {
    int count = 0;
    for (const MidiBytes& m : messages)
        count += isNoteOn(m);
    return count;
}

// The note-ons heard over ms, after what arrived before was dropped.
int noteOnsDuring(JackTestPort& port, int ms) {
    port.received();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return noteOns(port.received());
}

TEST(MidiInput, PortSteersThroughRulesTempoAndPlay) {
    JackTestPort out("heard");
    JackTestSender keys("keys");
    std::string folder =
        makeTempFolder("image=shapes.png\nmidiout=" + out.name() + "\nmidiin=" + keys.name() +
                       "\ntick=50\navar=0\nbpm=240\nmaxNoteDuration=4\nmaxPauseDuration=2\n"
                       "tickCh=7\ntickMn=10\ntickMx=137\nrule0=midi 30\nplayBtn=45\n");
    writeShapesPicture(folder + "/shapes.png");
    bool through = false;
    std::vector<MidiBytes> offAndControl;
    int ruled = 0, faster = 0, ruleOff = 0, played = 0;
    std::vector<ThreadScheduling> inputThreads;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        // Until the program listens, the probe note is lost: send it until it comes back.
        const MidiBytes probe = {0x90, 60, 100};
        for (auto until = Clock::now() + std::chrono::seconds(30);
             !through && Clock::now() < until;) {
            keys.send(probe);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::vector<MidiBytes> heard = out.received();
            through = std::find(heard.begin(), heard.end(), probe) != heard.end();
        }
        for (const char* name : {"MidiDrain", "MidiInput", "JackMidiDeliver"})
            inputThreads.push_back(ThreadScheduling::ofNamed(pid, name));
        keys.send({0x90, 60, 0});
        keys.send({0xB0, 99, 5});
        keys.send({0xB0, 119, 119});
        offAndControl = out.receiveUntil({0xB0, 119, 119});
        EXPECT_EQ(noteOnsDuring(out, 600), 0) << "every melody is paused";
        keys.send({0xB0, 30, 127});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ruled = noteOnsDuring(out, 1500);
        keys.send({0xB0, 7, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        faster = noteOnsDuring(out, 1500);
        keys.send({0xB0, 30, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ruleOff = noteOnsDuring(out, 600);
        keys.send({0xB0, 45, 127});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        played = noteOnsDuring(out, 600);
        kill(pid, SIGTERM);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(through) << r.output;
    // The drain keeps up with the cycles under load; the dispatch and the client's delivery
    // thread take locks and print, so they stay ordinary.
    int cycle = ThreadScheduling::jackCyclePriority();
    ASSERT_EQ(inputThreads.size(), 3u);
    EXPECT_EQ(inputThreads[0].policy, cycle > 0 ? SCHED_FIFO : SCHED_OTHER) << r.output;
    EXPECT_EQ(inputThreads[1].policy, SCHED_OTHER) << r.output;
    EXPECT_EQ(inputThreads[2].policy, SCHED_OTHER) << r.output;
    EXPECT_NE(r.output.find("Using " + keys.name()), std::string::npos) << r.output;
    // The melody has no channel: through goes out on channel 1; velocity 0 ends the note.
    EXPECT_EQ(offAndControl, (std::vector<MidiBytes>{{0x80, 60, 0}, {0xB0, 99, 5}}));
    EXPECT_GT(ruled, 0);
    EXPECT_GE(faster, 2 * ruled) << "five times the pace";
    EXPECT_EQ(ruleOff, 0);
    EXPECT_GT(played, 0);
}
} // namespace
