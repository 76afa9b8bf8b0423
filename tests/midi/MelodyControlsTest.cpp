/*
 * Checks the controller messages a melody step sends through the MIDI router, one table case at a
 * time. The fixture opens router port 0 on a JACK test port with controllers 20, 21 and 22
 * configured. The step's notes go to the captured scheduler, so only controllers reach the port. A
 * sentinel controller sent after the step marks the end of what the port must have received.
 */
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "playback/MidiOut.h"
#include "support/JackTestPort.h"
#include "support/ProcessStatics.h"
#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
// Sent last on the router port, so everything sent before it has arrived once it has.
const MidiBytes sentinel = {0xBF, 119, 119};

// The melody step sends the controllers of its ccFlags through the router: velocity on 20,
// note position on 21, envelope on 22 of port 0.
class MelodyControls : public ::testing::Test {
protected:
    void SetUp() override {
        // Router state lives in statics such as MidiOut::midis, so it is cleared before each test
        // opens the router again.
        resetProcessStatics();
        midiOut.console = &answers;
        settings.parse("midiout=" + port.name() +
                       "\nmidioutvelo=20:velo\nmidioutnote=21\nmidioutenve=22\n");
        // init prints while it opens ports; that output is captured and dropped to keep the test
        // output quiet.
        testing::internal::CaptureStdout();
        midiOut.init(settings);
        testing::internal::GetCapturedStdout();
    }

    std::vector<MidiBytes> received() {
        // 16 is port 0, channel 16, giving status 0xBF, which no case sends, so its arrival can
        // only be the sentinel.
        MidiOut::midis[0]->sendControlChange(16, 119, 119);
        return port.receiveUntil(sentinel);
    }

    JackTestPort port{"controls"};
    std::istringstream answers;
    ofxIniSettings settings;
    MidiOut midiOut;
    SchedulerCapture capture; // notes stay unsent
};

struct ControlCase {
    const char* name;
    int ccFlags, dest;
    float envelope, x;
    int velo;
    std::vector<MidiBytes> expected;
    size_t notes;
};

// Melody(3) plays on channel 3, hence status 0xB2, and the controllers arrive in the order
// position (21), envelope (22), velocity (20). Worked values: x 50 of width 100 gives 63, envelope
// 0.5 gives 63, velocity 80 with envelope 0.5 gives 40, x 25 gives 31, and results past the ends,
// such as x 150 or a negative envelope, arrive as 127 or 0.
TEST_F(MelodyControls, GroupsOfTheFlagsInOrderKeptWithinRange) {
    const ControlCase cases[] = {
        {"note position, envelope, velocity",
         7,
         Melody::DEST_MIDI,
         0.5f,
         50,
         80,
         {{0xB2, 21, 63}, {0xB2, 22, 63}, {0xB2, 20, 40}},
         1},
        {"controllers only: note position and no note",
         16 + 2,
         Melody::DEST_MIDI,
         1.0f,
         25,
         80,
         {{0xB2, 21, 31}},
         0},
        {"values outside 0..127 are kept at its ends",
         7,
         Melody::DEST_MIDI_OSC,
         -0.5f,
         150,
         80,
         {{0xB2, 21, 127}, {0xB2, 22, 0}, {0xB2, 20, 0}},
         1},
        {"no flags: no controller", 0, Melody::DEST_MIDI, 1.0f, 50, 80, {}, 1},
        {"not to MIDI: no controller", 7, Melody::DEST_OSC, 1.0f, 50, 80, {}, 1},
    };
    for (const ControlCase& c : cases) {
        Melody m(3);
        m.notes.push_back(new Note(ofVec3f(c.x, 50), 60, c.velo, 0, 4));
        m.notes.push_back(new Note(ofVec3f(50, 50), 62, c.velo, 0, 4));
        m.current = m.notes.begin();
        m.width = m.height = 100;
        m.paused = false;
        m.quality = 0;
        m.maxDist = m.minDist = 10;
        m.instrument = 3;
        m.midiOut = &midiOut;
        m.ccFlags = c.ccFlags;
        m.dest = c.dest;
        m.playNext(1, c.envelope, 200, 1);
        EXPECT_EQ(received(), c.expected) << c.name;
        // With 16 in the flags no note is scheduled; otherwise the step schedules one.
        EXPECT_EQ(capture.notes().size(), c.notes) << c.name;
        // Deleting the players the step left in master, under its lock, keeps one case's players
        // out of the next.
        master.lock();
        for (NotePlayer* p : master.players)
            delete p;
        master.players.clear();
        master.unlock();
    }
}
} // namespace
