/*
 * Drives Melody::playNext one call at a time on a manual clock and checks the NotePlayer objects
 * it schedules, which SchedulerCapture holds instead of sending. The cases cover when the melody
 * moves to its next note under pause, stop, reverse and sync levels, and how pitch, velocity,
 * duration, echo, chords, channel and drum mapping end up in each scheduled note. The melody
 * helper builds a playing melody with fixed geometry, scheduled flattens the captured notes into
 * comparable rows, and loadTuning installs a Scala scale from cents. Globals such as
 * Chord::chords, the DrumKit tables, echo settings and the scale are set inside tests and reset in
 * SetUp and TearDown.
 */
#include "engine/Chord.h"
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/Scale.h"
#include "platform/ofClock.h"
#include "platform/ofRandom.h"
#include "playback/OscSender.h"
#include "support/ProcessStatics.h"
#include "support/ScheduledNote.h"
#include "support/SchedulerCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
// Fields go to Note in the order step, velocity, sync level, duration; x and y place it on the 100
// x 100 picture.
struct NoteSpec {
    int step;
    int velo = 100;
    int synlev = 0;
    int dur = 4;
    float x = 50, y = 50;
};

// Every step runs on the manual clock; the notes made stay in the held scheduler.
class MelodyStep : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessStatics();
        // playNext reads time from this manual clock, fixed at 1000, so what it schedules does not
        // depend on real time.
        ofSetClock(&clock);
        // Each echo repeat is 10 lower in velocity, which the echo cases rely on.
        Melody::echoVelocity = -10;
    }
    void TearDown() override { resetProcessStatics(); }

    // A playing melody of the notes on a 100 x 100 picture: no harmonizing, no distance rule,
    // channel number 1.
    std::unique_ptr<Melody> melody(const std::vector<NoteSpec>& specs) {
        auto m = std::make_unique<Melody>(7);
        for (const NoteSpec& s : specs)
            m->notes.push_back(new Note(ofVec3f(s.x, s.y), s.step, s.velo, s.synlev, s.dur));
        m->current = m->notes.begin();
        m->width = m->height = 100;
        m->paused = false;
        m->quality = 0;
        m->maxDist = m->minDist = 10;
        // Scheduled rows show channel 1, this instrument value, because a set instrument takes the
        // place of the default channel passed to playNext.
        m->instrument = 1;
        return m;
    }

    // Copies channel, delay, duration, pitch and velocity of each captured note in scheduling
    // order, so cases compare whole rows.
    std::vector<Scheduled> scheduled() {
        std::vector<Scheduled> out;
        for (NotePlayer* p : capture.notes())
            out.push_back({p->channel, p->delay, p->duration, p->note, p->velocity});
        return out;
    }

    // Loads a tuning of the given cents, one line each.
    void loadTuning(const std::vector<std::string>& cents) {
        std::string folder = makeTempFolder();
        std::string path = folder + "/tuning.scl";
        std::ofstream file(path);
        // Scala layout: a description line, the count, then one pitch per line, in cents or as a
        // ratio such as 2/1.
        file << "test\n" << cents.size() << "\n";
        for (const std::string& c : cents)
            file << c << "\n";
        file.close();
        testing::internal::CaptureStdout();
        bool loaded = Scale::loadScale(path.c_str());
        testing::internal::GetCapturedStdout();
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(loaded);
    }

    ofManualClock clock{1000};
    SchedulerCapture capture;
};

struct CountdownCase {
    const char* name;
    std::vector<NoteSpec> notes;
    std::vector<int> synchLevels;  // one call of each
    std::vector<int> newNoteCalls; // 1-based calls that return true
    int finalIndex;
};

TEST_F(MelodyStep, CountdownAndSyncWaits) {
    // playNext returns true when it starts a note. With dur 3, call 1 starts the first note, calls
    // 2 to 4 count its ticks and call 5 starts the next. With synlev 4 the fifth call has level 1,
    // and calls 6 to 8 bring 2, 3 and 1; only call 9, with level 4, starts the next note. With dur
    // 1 and synlev 2 the move falls on call 3, whose level 2 is met at once.
    const CountdownCase cases[] = {
        {"dur 3: the next note on the fifth call",
         {{60, 100, 0, 3}, {62}},
         {1, 1, 1, 1, 1, 1},
         {1, 5},
         1},
        {"dur 0 lasts one tick; the last note leads back to the first",
         {{60, 100, 0, 0}, {62, 100, 0, 0}},
         {1, 1, 1},
         {1, 2, 3},
         0},
        {"synlev 4 waits for a weight of 4",
         {{60, 100, 4, 3}, {62}},
         {1, 1, 1, 1, 1, 2, 3, 1, 4, 1},
         {1, 9},
         1},
        {"synlev 2 on a note that just ended and is met at once",
         {{60, 100, 2, 1}, {62}},
         {1, 1, 2},
         {1, 3},
         1},
        {"synlev outside 1..4 waits forever",
         {{60, 100, 5, 1}, {62}},
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4},
         {1},
         0},
    };
    // Each case gets a fresh melody; the arguments are default channel 1, envelope 1.0, 200 ms a
    // tick and the case's sync level.
    for (const CountdownCase& c : cases) {
        auto m = melody(c.notes);
        std::vector<int> newNotes;
        for (size_t call = 0; call < c.synchLevels.size(); ++call)
            if (m->playNext(1, 1.0f, 200, c.synchLevels[call]))
                newNotes.push_back(static_cast<int>(call) + 1);
        EXPECT_EQ(newNotes, c.newNoteCalls) << c.name;
        EXPECT_EQ(m->getCurrentIdx(), c.finalIndex) << c.name;
    }
}

TEST_F(MelodyStep, PausedMelodyKeepsItsPlaceUntilStarted) {
    auto m = melody({{60, 100, 0, 1}, {62}});
    // The first call starts the note of dur 1, leaving one tick on its counter.
    m->playNext(1, 1.0f, 200, 1);
    m->paused = true;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(m->playNext(1, 1.0f, 200, 1));
    // Paused calls neither count down nor schedule: the counter is still 1 and only the first note
    // was scheduled.
    EXPECT_EQ(m->notes.front()->counter, 1);
    EXPECT_EQ(scheduled().size(), 1u);
    // Bit 0 of the playing state is clear while paused.
    EXPECT_EQ(m->getPlayingState() & 1, 0);

    m->paused = false;
    EXPECT_FALSE(m->playNext(1, 1.0f, 200, 1)); // the tick left of the first note
    EXPECT_TRUE(m->playNext(1, 1.0f, 200, 1));
    EXPECT_EQ(m->getCurrentIdx(), 1);
}

TEST_F(MelodyStep, StopCutsTheCountdownAndTheMelodyMovesOnAtTheNextStep) {
    auto m = melody({{60, 100, 0, 50}, {62}});
    ASSERT_TRUE(m->playNext(1, 1.0f, 200, 1));
    // stop(nullptr) cuts the current note's counter from 50 ticks to 0, so the next call moves on
    // at once.
    m->stop(nullptr);
    EXPECT_EQ(m->notes.front()->counter, 0);
    EXPECT_TRUE(m->playNext(1, 1.0f, 200, 1));
    EXPECT_EQ(m->getCurrentIdx(), 1);

    // Passing a note cuts that note's counter instead.
    m->stop(m->notes.front());
    EXPECT_EQ(m->notes.front()->counter, 0);
    Melody empty(1);
    empty.stop(nullptr); // no current note: nothing to cut
}

TEST_F(MelodyStep, PlayingOrderForwardsAndReversed) {
    auto m = melody({{60, 100, 0, 0}, {62, 100, 0, 0}, {64, 100, 0, 0}});
    // getNextNote wraps from the last note back to the first.
    EXPECT_EQ(m->getNextNote()->note, 62);
    m->current = std::prev(m->notes.end());
    EXPECT_EQ(m->getNextNote()->note, 60);

    m->reverse = true;
    m->current = m->notes.begin();
    // Reversed, the note after the first is the last one.
    EXPECT_EQ(m->getNextNote()->note, 64);
    std::vector<int> played;
    // The first call starts the current note, 60; each later call moves one back with wrap: 64,
    // 62, 60.
    for (int i = 0; i < 4; ++i) {
        m->playNext(1, 1.0f, 200, 1);
        played.push_back((*m->current)->note);
    }
    EXPECT_EQ(played, (std::vector<int>{60, 64, 62, 60}));

    Melody empty(1);
    // An empty melody has no next note, and playNext starts nothing.
    EXPECT_EQ(empty.getNextNote(), nullptr);
    EXPECT_FALSE(empty.playNext(1, 1.0f, 200, 1));
}

TEST_F(MelodyStep, RestSoundsNothingAndDropsTheNoteBeforeItToItsOctaveBase) {
    auto m = melody({{62, 100, 0, 0}, {-1, 100, 0, 0}, {65, 100, 0, 0}});
    (*std::next(m->notes.begin()))->played = -1;

    // The rest is marked as not played beforehand, so the later check shows playing it leaves
    // played alone. 62 is followed by a rest and so plays its octave base: 62 - 62 % 12 = 60.
    ASSERT_TRUE(m->playNext(1, 1.0f, 200, 1));
    EXPECT_EQ(m->notes.front()->played, 60);
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0].note, 60);

    EXPECT_TRUE(m->playNext(1, 1.0f, 200, 1)); // the rest becomes current
    EXPECT_EQ(scheduled().size(), 1u);
    EXPECT_EQ((*std::next(m->notes.begin()))->played, -1);

    // The last note wraps to 62, not a rest, so it keeps its pitch.
    EXPECT_TRUE(m->playNext(1, 1.0f, 200, 1)); // 65 before 62: no rest follows
    EXPECT_EQ(scheduled().back().note, 65);
}

TEST_F(MelodyStep, SevenStepTuningDropsToItsOwnOctaveBaseAndIgnoresChords) {
    // Seven steps, the last of them an octave.
    loadTuning({"171.4", "342.9", "514.3", "685.7", "857.1", "1028.6", "2/1"});
    auto m = melody({{16, 100, 0, 0}, {-1, 100, 0, 0}});
    m->chordMode = 1;
    Chord::chords[2] = {0, 4, 7};
    ASSERT_TRUE(m->playNext(1, 1.0f, 200, 1));
    // 16 before a rest drops to 14, the base of its seven-step octave (16 - 16 % 7); chordMode 1
    // with a chord set still yields a single note.
    EXPECT_EQ(m->notes.front()->played, 14);
    EXPECT_EQ(scheduled().size(), 1u);
}

TEST_F(MelodyStep, HarmonizingFollowsQualityAndTheRandomSource) {
    struct Case {
        int quality;
        double draw; // 0..1 of the range 0..100
        int played;
    } cases[] = {{100, 0.0, 64}, {50, 0.9, 62}, {50, 0.1, 64}, {0, 0.0, 62}};
    for (const Case& c : cases) {
        // The scripted source returns the case's draw; it is unset after each case.
        ofScriptedRandom random({c.draw});
        ofSetRandomSource(&random);
        auto m = melody({{62}, {67}});
        m->quality = c.quality;
        m->playNext(1, 1.0f, 200, 1);
        EXPECT_EQ(m->notes.front()->played, c.played) << c.quality << " " << c.draw;
        ofSetRandomSource(nullptr);
    }
}

struct EchoCase {
    const char* name;
    int velo, step, echo, echoPitch;
    bool maxVelocity;
    float envelope;
    std::vector<Scheduled> expected;
};

TEST_F(MelodyStep, EchoRepeats) {
    // Rows are channel, delay, duration, note, velocity. 800 is 4 ticks of 200 ms; each repeat
    // comes 2000 later and 10 softer. Repeats end when the next velocity falls below 0 (15, 5,
    // then -5) or the next pitch passes 127 (120 + 12 = 132); velocity 0 itself still sounds.
    const EchoCase cases[] = {
        {"three repeats step down by 10",
         100,
         60,
         2,
         0,
         false,
         1.0f,
         {{1, 0, 800, 60, 100}, {1, 2000, 800, 60, 90}, {1, 4000, 800, 60, 80}}},
        {"the next velocity below 0 ends them",
         15,
         60,
         2,
         0,
         false,
         1.0f,
         {{1, 0, 800, 60, 15}, {1, 2000, 800, 60, 5}}},
        {"velocity 0 still repeats",
         10,
         60,
         3,
         0,
         false,
         1.0f,
         {{1, 0, 800, 60, 10}, {1, 2000, 800, 60, 0}}},
        {"a pitch above 127 ends them", 100, 120, 2, 12, false, 1.0f, {{1, 0, 800, 120, 100}}},
        {"the pitch moves by echoPitch",
         100,
         60,
         2,
         -7,
         false,
         1.0f,
         {{1, 0, 800, 60, 100}, {1, 2000, 800, 53, 90}, {1, 4000, 800, 46, 80}}},
        {"full velocity starts at 127 whatever the envelope",
         40,
         60,
         1,
         0,
         true,
         0.2f,
         {{1, 0, 800, 60, 127}, {1, 2000, 800, 60, 117}}},
        {"no echo: one tone", 100, 60, 0, 0, false, 1.0f, {{1, 0, 800, 60, 100}}},
    };
    for (const EchoCase& c : cases) {
        capture.clear();
        auto m = melody({{c.step, c.velo}, {c.step + 2}});
        m->echo = c.echo;
        m->maxVelocity = c.maxVelocity;
        // echoPitch is global, so every case sets its own.
        Melody::echoPitch = c.echoPitch;
        m->playNext(1, c.envelope, 200, 1);
        EXPECT_EQ(scheduled(), c.expected) << c.name;
    }
}

struct VelocityCase {
    const char* name;
    float envelope;
    int velo, veloOffset;
    float maxDist, minDist, dynamic, x; // the note lies x from a centre at (0, 50)
    int expected;
};

TEST_F(MelodyStep, VelocityFromEnvelopeDistanceAndVolume) {
    // The cases fit a loss of dynamic * (maxDist - distance) / (maxDist - minDist): with 10, 2 and
    // 0.5, x 6 loses 0.5 * 4 / 8 = 0.25 of 100, giving 75, and x 2 loses 0.5, giving 50. Envelope
    // -0.5 gives -50, which ends at 0.
    const VelocityCase cases[] = {
        {"envelope above 1 counts as 1", 1.3f, 100, 0, 10, 10, 0.5f, 10, 100},
        {"envelope scales", 0.5f, 100, 0, 10, 10, 0.5f, 10, 50},
        {"no lower bound on the envelope", -0.5f, 100, 0, 10, 10, 0.5f, 10, 0},
        {"volume adds", 1.0f, 100, 20, 10, 10, 0.5f, 10, 120},
        {"kept at 127", 1.0f, 100, 50, 10, 10, 0.5f, 10, 127},
        {"kept at 0", 1.0f, 100, -127, 10, 10, 0.5f, 10, 0},
        {"farthest note keeps all", 1.0f, 100, 0, 10, 2, 0.5f, 10, 100},
        {"nearest note loses dynamic", 1.0f, 100, 0, 10, 2, 0.5f, 2, 50},
        {"halfway loses half of it", 1.0f, 100, 0, 10, 2, 0.5f, 6, 75},
    };
    for (const VelocityCase& c : cases) {
        capture.clear();
        auto m = melody({{60, c.velo, 0, 4, c.x, 50}, {62}});
        m->center = ofVec3f(0, 50);
        m->maxDist = c.maxDist;
        m->minDist = c.minDist;
        m->dynamic = c.dynamic;
        m->veloOffset = c.veloOffset;
        m->playNext(1, c.envelope, 200, 1);
        ASSERT_EQ(scheduled().size(), 1u) << c.name;
        EXPECT_EQ(scheduled()[0].velocity, c.expected) << c.name;
    }
}

struct DurationCase {
    const char* name;
    int dur, nextStep, tickMs;
    float legato;
    int expected;
};

TEST_F(MelodyStep, DurationAndTheLegatoTie) {
    // Duration is ticks * tick * legato: 4 * 200 * 1.5 = 1200. With legato above 1 a repeated
    // pitch is tied over the next note: (4 + 4) * 200 * 1.5 = 2400. 2000000 * 2000000 overflows
    // int and is kept at INT_MAX; a negative tick gives 0.
    const DurationCase cases[] = {
        {"repeated pitch tied over", 4, 60, 200, 1.5f, 2400},
        {"another pitch", 4, 62, 200, 1.5f, 1200},
        {"no tie without legato above 1", 4, 60, 200, 1.0f, 800},
        {"short legato", 4, 62, 200, 0.5f, 400},
        {"too long for an int", 2000000, 62, 2000000, 1.0f, INT_MAX},
        {"a tick below 0 gives 0", 4, 62, -200, 1.0f, 0},
    };
    for (const DurationCase& c : cases) {
        capture.clear();
        auto m = melody({{60, 100, 0, c.dur}, {c.nextStep}});
        m->legato = c.legato;
        m->playNext(1, 1.0f, c.tickMs, 1);
        ASSERT_EQ(scheduled().size(), 1u) << c.name;
        EXPECT_EQ(scheduled()[0].duration, c.expected) << c.name;
    }
}

TEST_F(MelodyStep, ScheduledNoteCarriesMelodyOutputsAndPosition) {
    auto m = melody({{60, 100, 0, 4, 25, 75}, {62}});
    OscSender osc; // no hosts: the note is never sent anyway
    m->dest = Melody::DEST_OSC;
    m->osc = &osc;
    m->playNext(1, 1.0f, 200, 1);
    std::vector<NotePlayer*> notes = capture.notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->id, 7);
    EXPECT_EQ(notes[0]->senders.osc, &osc);
    EXPECT_EQ(notes[0]->senders.midiOut, nullptr);
    // Position is the note's place over the picture size: 25 / 100 and 75 / 100.
    EXPECT_FLOAT_EQ(notes[0]->pos.x, 0.25f);
    EXPECT_FLOAT_EQ(notes[0]->pos.y, 0.75f);
    EXPECT_EQ(notes[0]->bend, 0.0f);
}

TEST_F(MelodyStep, ChordArpeggio) {
    // Chord::chords is global; entry 2 is set here for the chord mode to use.
    Chord::chords[2] = {0, 4, 7};
    auto m = melody({{62}, {64}});
    m->chordMode = 1;
    m->echo = 2; // not applied to chords
    m->playNext(1, 1.0f, 200, 1);
    // Three tones in turn, each starting 800 ms after the last; the echo of 2 adds no repeats.
    EXPECT_EQ(scheduled(),
              (std::vector<Scheduled>{
                  {1, 0, 800, 72, 100}, {1, 800, 800, 64, 100}, {1, 1600, 800, 67, 100}}));
}

TEST_F(MelodyStep, ChordTonesOfATwelveStepTuningLastFourTicksButTheLast) {
    loadTuning({"100.0", "200.0", "300.0", "400.0", "500.0", "600.0", "700.0", "800.0", "900.0",
                "1000.0", "1100.0", "2/1"});
    Chord::chords[2] = {0, 4, 7};
    auto m = melody({{62, 100, 0, 2}, {64}});
    m->chordMode = 2;
    m->playNext(1, 1.0f, 200, 1);
    std::vector<Scheduled> notes = scheduled();
    ASSERT_EQ(notes.size(), 3u);
    // Each chord tone lasts four ticks, 800 ms, except the last, which gets the note's own 2
    // ticks, 400 ms.
    EXPECT_EQ(notes[0].duration, 800);
    EXPECT_EQ(notes[1].duration, 800);
    EXPECT_EQ(notes[2].duration, 400);
    EXPECT_EQ(notes[0].delay, 0);
    EXPECT_EQ(notes[2].delay, 1600);
}

TEST_F(MelodyStep, EmptyChordSoundsNothing) {
    auto m = melody({{62}, {64}});
    // No chord entry is set here; the step still counts as a new note.
    m->chordMode = 1;
    EXPECT_TRUE(m->playNext(1, 1.0f, 200, 1));
    EXPECT_TRUE(scheduled().empty());
}

struct ChannelCase {
    const char* name;
    int instrument, defaultChannel;
    bool drumMode;
    std::vector<int> drumMap;
    int step;
    int channel, played, note;
};

TEST_F(MelodyStep, ChannelAndDrumMode) {
    // The high byte of a channel is the port and the low byte the channel; drum mode keeps the
    // port and sets channel 10, as 0x0203 to 0x020A, and instrument -1 falls back to the default
    // passed to playNext. Without a drum map nothing is scheduled and played keeps the step.
    const ChannelCase cases[] = {
        {"own channel", 0x0203, 5, false, {}, 60, 0x0203, 60, 60},
        {"default while unset", -1, 5, false, {}, 60, 5, 60, 60},
        {"drum mode: same port, channel 10", 0x0203, 5, true, {35, 38, 49, 52}, 62, 0x020A, 49, 38},
        {"drum mode on the default", -1, 0x0305, true, {35, 38, 49, 52}, 61, 0x030A, 38, 49},
        {"drum mode without a map sends nothing", 0x0203, 5, true, {}, 62, -1, 62, -1},
        {"negative map entries index from below", 3, 5, true, {35, -5, 49}, 61, 10, -5, -5},
    };
    for (const ChannelCase& c : cases) {
        capture.clear();
        // The DrumKit tables are global and are overwritten for each case, count first.
        DrumKit::numDrumMelos = static_cast<int>(c.drumMap.size());
        for (size_t i = 0; i < c.drumMap.size(); ++i)
            DrumKit::drumMelos[i] = c.drumMap[i];
        auto m = melody({{c.step}, {c.step + 5}});
        m->instrument = c.instrument;
        m->drumMode = c.drumMode;
        EXPECT_TRUE(m->playNext(c.defaultChannel, 1.0f, 200, 1)) << c.name;
        EXPECT_EQ(m->notes.front()->played, c.played) << c.name;
        ASSERT_EQ(scheduled().size(), c.channel < 0 ? 0u : 1u) << c.name;
        if (c.channel < 0)
            continue;
        EXPECT_EQ(scheduled()[0].channel, c.channel) << c.name;
        EXPECT_EQ(scheduled()[0].note, c.note) << c.name;
    }
}

TEST_F(MelodyStep, ControllersOnlyMakesNoNote) {
    auto m = melody({{60}, {62}});
    // With these ccFlags the step still advances and records played 60, yet no note is scheduled.
    m->ccFlags = 16 + 2;
    EXPECT_TRUE(m->playNext(1, 1.0f, 200, 1));
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(m->notes.front()->played, 60);
}

TEST_F(MelodyStep, PlayingStateBits) {
    struct Case {
        bool paused, marked;
        int hits; // -1: no drum part
        int state;
    } cases[] = {{true, false, -1, 0}, {false, false, -1, 1}, {true, true, -1, 4},
                 {true, false, 0, 0},  {true, false, 2, 2},   {false, true, 1, 7}};
    // Bit 0 means playing (not paused), bit 1 a drum part with hits, bit 2 marked: playing, marked
    // and one hit give 7, while zero hits leave bit 1 clear.
    for (const Case& c : cases) {
        Melody m(1);
        DrumInfo drum;
        m.paused = c.paused;
        m.marked = c.marked;
        if (c.hits >= 0) {
            drum.hits = c.hits;
            m.drumState = &drum;
        }
        EXPECT_EQ(m.getPlayingState(), c.state) << c.paused << c.marked << c.hits;
        EXPECT_EQ(m.isDrumming(), (c.state & 2) != 0);
        // drum lives only in this loop body, so the melody's pointer to it is cleared before the
        // iteration ends.
        m.drumState = nullptr;
    }
}
} // namespace
