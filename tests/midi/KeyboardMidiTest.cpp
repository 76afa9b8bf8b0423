#include "support/ChildProcess.h"
#include "support/JackTestPort.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

// The real program played from its window's keyboard, heard on a MIDI port.
namespace {
TEST(KeyboardMidi, NotesPlayedFromTheKeyboardAllEnd) {
    JackTestPort port("keys");
    OscTestReceiver receiver;
    std::string folder =
        makeTempFolder("image=shapes.png\nmidiout=" + port.name() +
                       "\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    bool played = false;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        ReceivedOsc start;
        ASSERT_TRUE(receiver.receive(start, 30000));
        std::string window = findWindow(pid);
        ASSERT_FALSE(window.empty());
        // T T: the melody sends to MIDI and OSC; p starts it.
        press(window, "Right T T p");
        std::vector<ReceivedOsc> seen;
        played = awaitNoteOn(receiver, seen);
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(played) << r.output;
    // Per channel and pitch: every note-on that left is followed by its note-off.
    std::map<std::pair<int, int>, int> sounding;
    int notes = 0;
    for (const MidiBytes& m : port.received()) {
        if (m.size() < 3)
            continue;
        int kind = m[0] & 0xF0;
        std::pair<int, int> voice{m[0] & 0x0F, m[1]};
        if (kind == 0x90 && m[2] > 0) {
            ++sounding[voice];
            ++notes;
        } else if ((kind == 0x80 || kind == 0x90) && sounding[voice] > 0) {
            --sounding[voice];
        }
    }
    EXPECT_GT(notes, 0);
    for (const auto& [voice, count] : sounding)
        EXPECT_EQ(count, 0) << "channel " << voice.first + 1 << " note " << voice.second;
}
} // namespace
