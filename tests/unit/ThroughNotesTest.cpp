#include "playback/ThroughNotes.h"
#include "support/OscLoopback.h"
#include "support/SoundingNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// The record of the notes played through from MIDI input, heard on OSC: a note-off goes where
// the oldest note-on of its input channel and pitch went, and endAll ends the rest.
namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class ThroughNoteRecord : public testing::Test {
protected:
    ThroughRoute route(int id, int channel) {
        ThroughRoute r;
        r.osc = &osc.sender;
        r.id = id;
        r.channel = channel;
        return r;
    }
    // The OSC notes sent since the last call, as "on id channel pitch" and "off id channel".
    std::vector<std::string> heard() {
        std::vector<std::string> notes;
        ReceivedOsc m;
        while (osc.receiver.receive(m, 200)) {
            if (m.address == "/te/note/on" && m.numbers.size() > 4)
                notes.push_back("on " + number(m, 0) + " " + number(m, 1) + " " + number(m, 4));
            else if (m.address == "/te/note/off" && m.numbers.size() >= 2)
                notes.push_back("off " + number(m, 0) + " " + number(m, 1));
        }
        return notes;
    }

    OscLoopback osc;
    ThroughNotes notes;

private:
    static std::string number(const ReceivedOsc& m, size_t i) {
        return std::to_string(static_cast<int>(m.numbers[i]));
    }
};

TEST_F(ThroughNoteRecord, NoteOffsGoWhereTheirNoteOnsWent) {
    enum Step { play, end, endAll };
    const struct {
        const char* name;
        Step step;
        int channel, pitch, id, outChannel; // id and outChannel: the route of a note-on
        bool recorded;                      // for end: a note-on was recorded
        std::vector<std::string> sent;
    } steps[] = {
        {"note-on to melody 1", play, 1, 60, 1, 3, true, {"on 1 3 60"}},
        {"the same key to melody 2", play, 1, 60, 2, 5, true, {"on 2 5 60"}},
        {"another input channel, same pitch", play, 2, 60, 2, 5, true, {"on 2 5 60"}},
        {"the oldest of channel 1 ends first", end, 1, 60, 0, 0, true, {"off 1 3"}},
        {"then the next", end, 1, 60, 0, 0, true, {"off 2 5"}},
        {"none left on channel 1", end, 1, 60, 0, 0, false, {}},
        {"another pitch was never played", end, 2, 61, 0, 0, false, {}},
        {"held on", play, 3, 70, 4, 9, true, {"on 4 9 70"}},
        {"every note still held ends", endAll, 0, 0, 0, 0, true, {"off 2 5", "off 4 9"}},
        {"nothing is played through after", play, 1, 60, 1, 3, true, {}},
        {"and nothing is left to end", end, 1, 60, 0, 0, false, {}},
    };
    for (const auto& s : steps) {
        ThroughRoute went;
        if (s.step == play)
            notes.play(s.channel, s.pitch, 100, route(s.id, s.outChannel));
        else if (s.step == end)
            EXPECT_EQ(notes.end(s.channel, s.pitch, 0, went), s.recorded) << s.name;
        else
            notes.endAll();
        EXPECT_EQ(heard(), s.sent) << s.name;
    }
}

TEST_F(ThroughNoteRecord, EndSaysWhereTheNoteWent) {
    notes.play(5, 64, 100, route(7, 258));
    ThroughRoute went;
    ASSERT_TRUE(notes.end(5, 64, 0, went));
    EXPECT_EQ(went.osc, &osc.sender);
    EXPECT_EQ(went.id, 7);
    EXPECT_EQ(went.channel, 258);
}

// A sender that never ends its notes fills the record: beyond it a note-on is not played and
// the console says so, once a second at most.
TEST_F(ThroughNoteRecord, FullRecordPlaysNoMoreNotes) {
    ThroughRoute nowhere;
    for (size_t i = 0; i < ThroughNotes::capacity; ++i)
        notes.play(1, static_cast<int>(i % 128), 100, nowhere);
    CaptureStdout();
    notes.play(2, 1, 100, route(1, 3));
    notes.play(2, 2, 100, route(1, 3));
    EXPECT_EQ(GetCapturedStdout(), "through notes held beyond 4096, note-ons not played: 1\n");
    EXPECT_EQ(heard(), std::vector<std::string>{});
    ThroughRoute went;
    EXPECT_FALSE(notes.end(2, 1, 0, went));
    EXPECT_TRUE(notes.end(1, 0, 0, went));
}

// The exit hook may end the notes on another thread while notes are played through: every
// note-on sent is ended, and none is played once they have ended. A race check under
// ThreadSanitizer (whether a note-on falls between its record and its send is up to timing).
TEST_F(ThroughNoteRecord, EndAllWhilePlayingLeavesNoNoteSounding) {
    std::thread player([this] {
        for (int i = 0; i < 400; ++i)
            notes.play(1 + i % 16, i % 128, 100, route(i, 1 + i % 16));
    });
    std::vector<ReceivedOsc> sent(1);
    // Once playing has begun.
    bool begun = osc.receiver.receive(sent[0], 5000);
    notes.endAll();
    player.join();
    ReceivedOsc m;
    while (osc.receiver.receive(m, 200))
        sent.push_back(m);
    ASSERT_TRUE(begun);
    for (const auto& [voice, count] : soundingOsc(sent))
        EXPECT_EQ(count, 0) << "melody " << voice.first << " channel " << voice.second;
}
} // namespace
