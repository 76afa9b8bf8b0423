#include "support/ChildProcess.h"
#include "support/JackTestPort.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <utility>

// The real program played from its window's keyboard, heard on a MIDI port.
namespace {
bool isNoteOn(const MidiBytes& m) {
    return m.size() >= 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0;
}

// The MIDI channels (1..16) of the note-ons among the messages.
std::set<int> channelsPlaying(const std::vector<MidiBytes>& messages) {
    std::set<int> channels;
    for (const MidiBytes& m : messages)
        if (isNoteOn(m))
            channels.insert((m[0] & 0x0F) + 1);
    return channels;
}

// Two melodies selected and started from the keyboard keep sounding, each on its own
// channel, through the whole time listened; after the closing every note that started ended.
TEST(KeyboardMidi, SelectedMelodiesKeepPlayingAndAllNotesEnd) {
    JackTestPort port("keys");
    OscTestReceiver receiver;
    std::string folder =
        makeTempFolder("image=shapes.png\nmidiout=" + port.name() +
                       "\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
                       "\ntick=50\navar=0\nbpm=240\nmaxNoteDuration=6\n" + "maxPauseDuration=6\n");
    writeShapesPicture(folder + "/shapes.png");
    bool played = false;
    std::vector<MidiBytes> all, firstHalf, secondHalf;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        std::string window = startedWindow(receiver, pid);
        ASSERT_FALSE(window.empty());
        // T T: the melody sends to MIDI and OSC; p starts it; Down selects the next one.
        press(window, "T T p Down T T p");
        std::vector<ReceivedOsc> seen;
        played = awaitNoteOn(receiver, seen);
        all = port.received();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        firstHalf = port.received();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        secondHalf = port.received();
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(played) << r.output;
    EXPECT_EQ(channelsPlaying(firstHalf).size(), 2u);
    EXPECT_EQ(channelsPlaying(firstHalf), channelsPlaying(secondHalf));
    std::vector<MidiBytes> rest = port.received();
    for (const std::vector<MidiBytes>* part : {&firstHalf, &secondHalf, &rest})
        all.insert(all.end(), part->begin(), part->end());
    // Per channel and pitch: every note-on that left is followed by its note-off.
    std::map<std::pair<int, int>, int> sounding;
    int notes = 0;
    for (const MidiBytes& m : all) {
        if (m.size() < 3)
            continue;
        int kind = m[0] & 0xF0;
        std::pair<int, int> voice{m[0] & 0x0F, m[1]};
        if (isNoteOn(m)) {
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
