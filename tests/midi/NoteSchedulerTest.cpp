/*
 * Tests the scheduler that plays each NotePlayer after its delay and ends it after its duration.
 * The fixture holds the scheduler thread still and sets a manual clock, so each capture.pass(now)
 * runs one pass at a chosen time in milliseconds and returns the sleep the scheduler would take
 * next. Tests check that sleep, master.getCount(), each note's waiting flag, and the note-ons and
 * note-offs that reach an OSC loopback or a JACK test port. The last test lets the real thread run
 * and waits for the note to sound and leave.
 */
#include "engine/MidiInstruments.h"
#include "engine/Panning.h"
#include "engine/Scale.h"
#include "platform/ofClock.h"
#include "playback/MidiOut.h"
#include "support/JackTestPort.h"
#include "support/OscLoopback.h"
#include "support/ProcessStatics.h"
#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Control change on channel 16, sent last by received() so that everything sent earlier has
// arrived once it shows up.
const MidiBytes sentinel = {0xBF, 119, 119};

// A router whose port 0 is a test port.
struct MidiTarget {
    // Points port 0 of the router at the test port; stdout is captured during init so its printout
    // stays out of the test log.
    MidiTarget() {
        MidiInstruments::m_InstrNum = 0;
        settings.parse("midiout=" + port.name() + "\n");
        CaptureStdout();
        midiOut.init(settings);
        GetCapturedStdout();
    }
    // Sends the sentinel, then returns what arrived before it, without the sentinel, as the
    // expected lists show.
    std::vector<MidiBytes> received() {
        MidiOut::midis[0]->sendControlChange(16, 119, 119);
        return port.receiveUntil(sentinel);
    }

    JackTestPort port{"scheduler"};
    ofxIniSettings settings;
    MidiOut midiOut;
};

// The scheduler thread held still and the program clock at 1000 ms, moved by the test.
class Scheduler : public ::testing::Test {
protected:
    // Statics are reset on both sides of each test so values such as Scale::m_NumNotes do not
    // carry into the next test.
    void SetUp() override {
        resetProcessStatics();
        ofSetClock(&clock);
    }
    void TearDown() override { resetProcessStatics(); }

    // Gives nullptr when the capture holds no note or several.
    NotePlayer* only() {
        std::vector<NotePlayer*> notes = capture.notes();
        return notes.size() == 1 ? notes[0] : nullptr;
    }

    SchedulerCapture capture;
    // Starts at 1000 ms, so a note made at once has startTime 1000000 µs.
    ofManualClock clock{1000};
};

TEST_F(Scheduler, NoteStartsAtItsDueTimeNeverBeforeAndEndsTheSameWay) {
    OscLoopback osc;
    new NotePlayer({nullptr, &osc.sender, nullptr, nullptr}, 5, 0x0203, 5, 20, 64, 90, 0,
                   ofVec3f(0.25f, 0.75f));
    NotePlayer* note = only();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->startTime, 1000000) << "microseconds";

    struct Pass {
        double now, sleep;
        bool waiting;
        int count;
    };
    // Each row gives the clock, the expected sleep, waiting and the note count. With delay 5 and
    // duration 20 from 1000: at 1000 it sleeps 5, and at 1004.999 only 0.001. At 1005 the note
    // starts and the sleep is 10 even though the note-off is 20 away. At 1024.5 it sleeps 0.5, and
    // at 1025 the note ends and the empty scheduler sleeps 10.
    const Pass passes[] = {
        {1000, 5, true, 1},      {1004.999, 0.001, true, 1}, {1005, 10, false, 1},
        {1024.5, 0.5, false, 1}, {1025, 10, false, 0},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.now);
        EXPECT_DOUBLE_EQ(capture.pass(p.now), p.sleep);
        ASSERT_EQ(master.getCount(), p.count);
        // Once the count is 0 the note may be gone, so it is read only while counted.
        if (p.count) {
            EXPECT_EQ(note->waiting, p.waiting);
        }
    }

    // The note-on carries the two leading ints, x and y, pitch, velocity and duration; the
    // note-off carries only the two ints.
    std::vector<ReceivedOsc> got = osc.receiver.receiveUntil("/te/note/off");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].immediateBundle);
    EXPECT_EQ(got[0].address, "/te/note/on");
    EXPECT_EQ(got[0].types, ",iiffiff");
    EXPECT_EQ(got[0].numbers, (std::vector<double>{5, 0x0203, 0.25, 0.75, 64, 90, 20}));
    EXPECT_TRUE(got[1].immediateBundle);
    EXPECT_EQ(got[1].types, ",ii");
    EXPECT_EQ(got[1].numbers, (std::vector<double>{5, 0x0203}));
}

TEST_F(Scheduler, DelayZeroStartsOnTheFirstPassAndDurationZeroEndsOnTheNext) {
    OscLoopback osc;
    new NotePlayer({nullptr, &osc.sender, nullptr, nullptr}, 1, 1, 0, 0, 60, 100, 0, {});
    NotePlayer* note = only();
    ASSERT_NE(note, nullptr);
    // Delay 0 starts the note on the first pass; the note-off is then due but waits for the next
    // pass.
    EXPECT_EQ(capture.pass(1000), 0) << "the note-off is due at once";
    EXPECT_FALSE(note->waiting);
    EXPECT_EQ(master.getCount(), 1) << "never on and off in one pass";
    EXPECT_EQ(capture.pass(1000), 10);
    EXPECT_EQ(master.getCount(), 0);

    std::vector<ReceivedOsc> got = osc.receiver.receiveUntil("/te/note/off");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].address, "/te/note/on");
    // The last number of the note-on is the duration, here 0.
    EXPECT_EQ(got[0].numbers.back(), 0);
}

TEST_F(Scheduler, NegativeDurationStillEndsWithANoteOff) {
    OscLoopback osc;
    // Duration -50 behaves like 0: on in the first pass, off in the next.
    new NotePlayer({nullptr, &osc.sender, nullptr, nullptr}, 1, 1, 0, -50, 60, 100, 0, {});
    capture.pass(1001);
    EXPECT_EQ(master.getCount(), 1);
    capture.pass(1002);
    EXPECT_EQ(master.getCount(), 0);
    std::vector<ReceivedOsc> got = osc.receiver.receiveUntil("/te/note/off");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].address, "/te/note/on");
}

// Channel 0x0002 goes out with status nibble 1 (0xB1, 0x91, 0x81) and 0x0003 with nibble 2. The
// note of channel 8, due at 1500, never starts, so it gets no pan or note-on, yet stopAll still
// sends its note-off with its velocity 80.
TEST_F(Scheduler, StopAllSendsNoteOffsAlsoForNotesThatNeverStarted) {
    OscLoopback osc;
    MidiTarget midi;
    SenderSet both{&midi.midiOut, &osc.sender, nullptr, nullptr};
    new NotePlayer(both, 7, 0x0002, 0, 100, 60, 100, 0, {});
    new NotePlayer(both, 8, 0x0003, 500, 100, 62, 80, 0, {});
    capture.pass(1001);
    EXPECT_EQ(master.getCount(), 2) << "waiting notes count too";

    master.stopAll();
    EXPECT_EQ(master.getCount(), 0);
    EXPECT_FALSE(master.isThreadRunning());

    std::vector<std::string> addresses;
    ReceivedOsc m;
    // At most three messages are read: the one note-on and the two note-offs.
    for (int i = 0; i < 3 && osc.receiver.receive(m); ++i)
        addresses.push_back(m.address + " " + std::to_string(static_cast<int>(m.numbers[0])));
    EXPECT_EQ(addresses,
              (std::vector<std::string>{"/te/note/on 7", "/te/note/off 7", "/te/note/off 8"}));
    EXPECT_EQ(
        midi.received(),
        (std::vector<MidiBytes>{{0xB1, 10, 0}, {0x91, 60, 100}, {0x81, 60, 100}, {0x82, 62, 80}}));
}

struct StartCase {
    const char* name;
    int numNotes; // Scale::m_NumNotes: 0 = no tuning
    float bend;
    float x;
    std::vector<MidiBytes> expected; // channel 1 of port 0
};

// Pitch bend is 14 bits centred on 8192 (0x40 0x00) and comes only when Scale::m_NumNotes is not
// 0. Bend 0.5 gives 0x48 0x00 = 9216 = 8192 + 1024, and 0.999 gives 0x4F 0x7D = 10237 = 8192 +
// 2045. Pan is x times 127, truncated and clamped: x 0.5 gives 63.
TEST_F(Scheduler, MidiStartSendsBendOnlyWithATuningThenPanFromXThenTheNote) {
    const StartCase cases[] = {
        {"no tuning: no bend", 0, 0.5f, 0.5f, {{0xB0, 10, 63}, {0x90, 60, 100}}},
        {"tuning: bend first",
         19,
         0.5f,
         0.5f,
         {{0xE0, 0x00, 0x48}, {0xB0, 10, 63}, {0x90, 60, 100}}},
        {"tuning, bend 0 (drum hit)",
         12,
         0,
         0.5f,
         {{0xE0, 0x00, 0x40}, {0xB0, 10, 63}, {0x90, 60, 100}}},
        {"tuning, bend just below 1",
         12,
         0.999f,
         0.5f,
         {{0xE0, 0x7D, 0x4F}, {0xB0, 10, 63}, {0x90, 60, 100}}},
        {"x 0: pan 0", 0, 0, 0, {{0xB0, 10, 0}, {0x90, 60, 100}}},
        {"x 1: pan 127", 0, 0, 1, {{0xB0, 10, 127}, {0x90, 60, 100}}},
        {"x above 1 is clamped", 0, 0, 1.5f, {{0xB0, 10, 127}, {0x90, 60, 100}}},
        {"x below 0 is clamped", 0, 0, -0.2f, {{0xB0, 10, 0}, {0x90, 60, 100}}},
    };
    MidiTarget midi;
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scale::m_NumNotes = c.numNotes;
        new NotePlayer({&midi.midiOut, nullptr, nullptr, nullptr}, 1, 0x0001, 0, 10, 60, 100,
                       c.bend, ofVec3f(c.x, 0.5f));
        // Delay 0 starts at 1001; duration 10 ends it by 1012, so each case leaves nothing behind.
        capture.pass(1001);
        std::vector<MidiBytes> expected = c.expected;
        EXPECT_EQ(midi.received(), expected);
        capture.pass(1012);
        EXPECT_EQ(master.getCount(), 0);
        EXPECT_EQ(midi.received(), (std::vector<MidiBytes>{{0x80, 60, 100}}));
    }
}

// Delay 3, duration 4 from 1000. At 1002.5 the sleep is 0.5 and at 1003 the note starts and sleeps
// 4. At 1006.9 the sleep is 0.1, and at 1007 the note ends and the sleep is 10.
TEST_F(Scheduler, NoteWithNoOutputsStillWaitsStartsEndsAndIsDeleted) {
    new NotePlayer(SenderSet{}, 1, 0x0001, 3, 4, 60, 100, 0.5f, {});
    Scale::m_NumNotes = 12;
    EXPECT_DOUBLE_EQ(capture.pass(1002.5), 0.5);
    EXPECT_DOUBLE_EQ(capture.pass(1003), 4);
    EXPECT_DOUBLE_EQ(capture.pass(1006.9), 0.1);
    EXPECT_EQ(master.getCount(), 1);
    EXPECT_DOUBLE_EQ(capture.pass(1007), 10);
    EXPECT_EQ(master.getCount(), 0);
}

// A note that ends as the next one of the same pitch begins: the older note's note-off goes
// first, in hand-over order, so the new note is not cut off at once.
TEST_F(Scheduler, NotesDueInOnePassGoOutInHandOverOrder) {
    MidiTarget midi;
    SenderSet out{&midi.midiOut, nullptr, nullptr, nullptr};
    new NotePlayer(out, 1, 0x0001, 0, 10, 60, 100, 0, {});
    new NotePlayer(out, 1, 0x0001, 10, 10, 60, 90, 0, {});
    new NotePlayer(out, 1, 0x0001, 10, 5, 64, 80, 0, {});
    capture.pass(1000);
    EXPECT_EQ(midi.received(), (std::vector<MidiBytes>{{0xB0, 10, 0}, {0x90, 60, 100}}));
    // At 1010 the first note's off and two starts fall in one pass; the sleep is 5 because the
    // third note ends at 1015.
    EXPECT_DOUBLE_EQ(capture.pass(1010), 5);
    EXPECT_EQ(midi.received(),
              (std::vector<MidiBytes>{
                  {0x80, 60, 100}, {0xB0, 10, 0}, {0x90, 60, 90}, {0xB0, 10, 0}, {0x90, 64, 80}}));
    // The pass at 1020 skips past 1015, so both note-offs go out together.
    capture.pass(1020);
    EXPECT_EQ(master.getCount(), 0);
    EXPECT_EQ(midi.received(), (std::vector<MidiBytes>{{0x80, 60, 90}, {0x80, 64, 80}}));
}

TEST_F(Scheduler, EmptySchedulerSleepsTenMilliseconds) {
    EXPECT_EQ(capture.pass(1000), 10);
    EXPECT_EQ(master.getCount(), 0);
}

// No fixture here: the real scheduler thread runs, and the note is made on another thread.
TEST(LiveScheduler, NoteMadeAnywhereSoundsOnMidiAndOscAndIsDeleted) {
    OscLoopback osc;
    MidiTarget midi;
    std::thread producer([&] {
        new NotePlayer({&midi.midiOut, &osc.sender, nullptr, nullptr}, 9, 0x0005, 30, 40, 72, 110,
                       0, ofVec3f(1, 0));
    });
    producer.join();

    std::vector<ReceivedOsc> got = osc.receiver.receiveUntil("/te/note/off");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].address, "/te/note/on");
    // x 1 appears as 1 on OSC and as pan 127 on MIDI; channel 0x0005 uses status nibble 4.
    EXPECT_EQ(got[0].numbers, (std::vector<double>{9, 5, 1, 0, 72, 110, 40}));
    EXPECT_EQ(got[1].address, "/te/note/off");
    EXPECT_EQ(midi.port.receiveUntil({0x84, 72, 110}),
              (std::vector<MidiBytes>{{0xB4, 10, 127}, {0x94, 72, 110}}));
    // Polls for up to 500 times 10 ms, that is 5 s, for the scheduler to drop the ended note.
    for (int i = 0; i < 500 && master.getCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(master.getCount(), 0);
}
} // namespace
