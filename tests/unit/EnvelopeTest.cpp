/*
 * Tests Envelope, which holds nine levels from 0 to 127, with the ninth tracking level 0. It binds
 * up to eight MIDI controller numbers to the first eight levels and interpolates a level for a
 * position within a cycle, scaling it between minVolume and maxVolume. The cycle is timed from
 * startMs against a replaceable clock. The fixture installs a manual clock before each test and
 * removes it afterwards. The clock tests check that getValue advances startMs to the latest cycle
 * start and not back, while getRelativeTime only reads it. A threaded test runs readers alongside
 * controller changes.
 */
#include "engine/Envelope.h"
#include "platform/ofClock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <thread>

namespace {
using Levels = std::array<int, 9>;

// Copies the levels into a std::array so that whole sets can be compared and printed by gtest.
Levels levelsOf(const Envelope& envelope) {
    Levels levels;
    for (int i = 0; i < 9; ++i)
        levels[i] = envelope.levels[i];
    return levels;
}

void setLevels(Envelope& envelope, const Levels& levels) {
    for (int i = 0; i < 9; ++i)
        envelope.levels[i] = levels[i];
}

class EnvelopeTest : public testing::Test {
protected:
    void SetUp() override { ofSetClock(&clock); }
    void TearDown() override { ofSetClock(nullptr); }
    // Parses the text and hands it to init, as the application does at startup.
    void initWith(const std::string& text) {
        ofxIniSettings settings;
        settings.parse(text);
        envelope.init(settings);
    }
    // The clock starts at 5000 ms.
    ofManualClock clock{5000};
    Envelope envelope; // constructed after the clock member, but before SetUp installs it
};

TEST_F(EnvelopeTest, DefaultsWithoutEnvelopeKey) {
    initWith("");
    EXPECT_EQ(levelsOf(envelope), (Levels{60, 70, 80, 90, 100, 90, 80, 70, 60}));
    // Volume settings are MIDI values divided by 127, so the default minimum of 100 becomes
    // 100/127 and the default maximum of 127 becomes 1.
    EXPECT_FLOAT_EQ(envelope.minVolume, 100.f / 127);
    EXPECT_FLOAT_EQ(envelope.maxVolume, 1.f);
    EXPECT_FALSE(envelope.editMode);
    // The default list has nine numbers; the ninth (13) is left over.
    const int bound[8] = {2, 3, 4, 5, 6, 8, 9, 12};
    // getSlider maps a controller number to the index of the level it drives, and to -1 when it is
    // unbound.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(envelope.getSlider(bound[i]), i);
    EXPECT_EQ(envelope.getSlider(13), -1);
}

TEST_F(EnvelopeTest, InitReadsVolumesSlidersAndLevels) {
    // The sliders list is space-separated here. A list of eight levels leaves the ninth copying
    // level 0.
    initWith("minVolume=0\nmaxVolume=64\nsliders=20 21\nenvelope=1,2,3,4,5,6,7,8\n");
    EXPECT_FLOAT_EQ(envelope.minVolume, 0.f);
    EXPECT_FLOAT_EQ(envelope.maxVolume, 64.f / 127);
    EXPECT_EQ(envelope.getSlider(21), 1);
    EXPECT_EQ(envelope.sliders[2], -1);
    EXPECT_EQ(levelsOf(envelope), (Levels{1, 2, 3, 4, 5, 6, 7, 8, 1}));
}

TEST_F(EnvelopeTest, SetSlidersTokens) {
    struct Case {
        const char* text;
        std::array<int, 8> sliders;
    };
    // Commas, spaces and tabs separate tokens, and empty tokens are skipped. A token that is not a
    // number binds controller 0, and tokens past the eighth are dropped. Each call resets every
    // slot, since the empty text leaves all eight at -1 after the earlier cases.
    const Case cases[] = {
        {"2,3,4,5,6,8,9,12,13", {2, 3, 4, 5, 6, 8, 9, 12}},
        {" 7,, 8 ,\t9", {7, 8, 9, -1, -1, -1, -1, -1}},
        {"x,5", {0, 5, -1, -1, -1, -1, -1, -1}},
        {"", {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        envelope.setSliders(c.text);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(envelope.sliders[i], c.sliders[i]) << c.text << " slider " << i;
    }
}

TEST_F(EnvelopeTest, SetEnvelopeTokens) {
    struct Case {
        const char* text;
        Levels levels;
    };
    // Values are clamped to 0..127, so 200 becomes 127 and -5 becomes 0. Leading empty tokens are
    // skipped, so ",,30" sets level 0. A tenth value is dropped and a ninth given value is
    // overridden by level 0.
    const Case cases[] = {
        // Stops at the third token: levels 2..7 keep their values, the ninth follows level 0.
        {"10,20,x,40", {10, 20, 80, 90, 100, 90, 80, 70, 10}},
        {"1 2 3 4 5 6 7 8 9 10", {1, 2, 3, 4, 5, 6, 7, 8, 1}},
        {",,30", {30, 70, 80, 90, 100, 90, 80, 70, 30}},
        {"", {60, 70, 80, 90, 100, 90, 80, 70, 60}},
        {"200,-5", {127, 0, 80, 90, 100, 90, 80, 70, 127}},
    };
    for (const Case& c : cases) {
        // A fresh Envelope per case makes the defaults the baseline for every case.
        Envelope fresh;
        fresh.setEnvelope(c.text);
        EXPECT_EQ(levelsOf(fresh), c.levels) << c.text;
    }
}

TEST_F(EnvelopeTest, HandleSetsTheBoundLevel) {
    envelope.setSliders("2,3,4,5,6,8,9,12");
    struct Case {
        MidiStatus status;
        int control, value;
        bool handled;
        Levels levels;
    };
    // Only a control change on a bound controller is handled. Its value is clamped to 127, and
    // setting level 0 also sets the ninth level.
    const Case cases[] = {
        {MIDI_CONTROL_CHANGE, 3, 11, true, {60, 11, 80, 90, 100, 90, 80, 70, 60}},
        {MIDI_CONTROL_CHANGE, 2, 5, true, {5, 70, 80, 90, 100, 90, 80, 70, 5}},
        {MIDI_CONTROL_CHANGE, 12, 127, true, {60, 70, 80, 90, 100, 90, 80, 127, 60}},
        {MIDI_CONTROL_CHANGE, 13, 5, false, {60, 70, 80, 90, 100, 90, 80, 70, 60}},
        {MIDI_CONTROL_CHANGE, 4, 300, true, {60, 70, 127, 90, 100, 90, 80, 70, 60}},
        {MIDI_NOTE_ON, 2, 5, false, {60, 70, 80, 90, 100, 90, 80, 70, 60}},
    };
    for (const Case& c : cases) {
        // The levels are reset before each case, so each expectation differs from the baseline
        // only by that case's change.
        setLevels(envelope, {60, 70, 80, 90, 100, 90, 80, 70, 60});
        ofxMidiMessage message;
        message.status = c.status;
        message.control = c.control;
        message.value = c.value;
        EXPECT_EQ(envelope.handle(message), c.handled) << c.control;
        EXPECT_EQ(levelsOf(envelope), c.levels) << c.control;
    }
}

TEST_F(EnvelopeTest, UnboundLevelsMatchNoController) {
    // Slots 1 to 7 stay at -1, and a controller number of -1 must not match them.
    envelope.setSliders("7");
    EXPECT_EQ(envelope.getSlider(-1), -1);
    ofxMidiMessage message;
    message.status = MIDI_CONTROL_CHANGE;
    message.control = -1;
    message.value = 1;
    EXPECT_FALSE(envelope.handle(message));
}

TEST_F(EnvelopeTest, InterpolatesBetweenNeighbouringLevels) {
    setLevels(envelope, {0, 16, 32, 48, 64, 80, 96, 112, 0});
    struct Case {
        float position, level;
    };
    // With levels 16 apart, the position scales to 8 segments and interpolates linearly. For
    // example, 0.3 gives 2.4 segments, so 32 + 0.4 * 16 = 38.4. At 15/16 the level falls halfway
    // from 112 to the ninth level, 0. Positions outside 0..1, and 1 itself, give 0.
    const Case cases[] = {
        {0, 0}, {1 / 16.f, 8}, {1 / 8.f, 16}, {0.5f, 64},    {15 / 16.f, 56},
        {1, 0}, {-0.5f, 0},    {1.5f, 0},     {0.3f, 38.4f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(envelope.getVolumeInternal(c.position) * 127, c.level, 1e-3) << c.position;
}

TEST_F(EnvelopeTest, FactorSpansMinToMaxVolume) {
    // getValue maps the interpolated fraction f to minVolume + f * (maxVolume - minVolume), so all
    // levels at 127 give the maximum and all at 0 give the minimum.
    initWith("");
    setLevels(envelope, {127, 127, 127, 127, 127, 127, 127, 127, 127});
    EXPECT_FLOAT_EQ(envelope.getValue(500), 1.f);
    setLevels(envelope, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FLOAT_EQ(envelope.getValue(500), 100.f / 127);
}

// Levels 0, 16, ..., 112 make the level at a position read off directly: 128 * position.
class EnvelopeClockTest : public EnvelopeTest {
protected:
    // A minimum of 0 and a maximum of 1 make getValue * 127 equal the interpolated level itself.
    void SetUp() override {
        EnvelopeTest::SetUp();
        envelope.minVolume = 0;
        envelope.maxVolume = 1;
        setLevels(envelope, {0, 16, 32, 48, 64, 80, 96, 112, 128});
        envelope.startMs = 1000;
    }
};

TEST_F(EnvelopeClockTest, PositionsAndStartOfCycle) {
    struct Case {
        uint64_t now;
        long period;
        float level;
        int startAfter;
    };
    // The position is (now - startMs) / period. Once a whole period has passed, startMs jumps by
    // whole periods to the latest cycle start. For example, 2250 with a period of 400 moves the
    // start to 2200, and 50/400 gives level 16. At 4199 the start moves to 3800, and 399/400 gives
    // 127.68. A period of 0 or less counts as 1 ms, so the start moves to now.
    const Case cases[] = {
        {1000, 1600, 0, 1000},
        {1100, 1600, 8, 1000},                // 1/16 of the beat: halfway between levels 0 and 1
        {1800, 1600, 64, 1000},               // half a beat
        {2600, 1600, 0, 2600},                // a whole period: the next cycle starts now
        {1000 + 3 * 400 + 50, 400, 16, 2200}, // after a pause of three periods
        {1000 + 7 * 400 + 399, 400, 127.68f, 3800},
        {1500, 0, 0, 1500}, // period 0 counts as 1 ms
        {1500, -20, 0, 1500},
    };
    for (const Case& c : cases) {
        envelope.startMs = 1000;
        clock.set(c.now);
        EXPECT_NEAR(envelope.getValue(c.period) * 127, c.level, 1e-3) << c.now << "/" << c.period;
        EXPECT_EQ(envelope.startMs, c.startAfter) << c.now << "/" << c.period;
    }
}

TEST_F(EnvelopeClockTest, RelativeTimeLeavesStartAlone) {
    struct Case {
        uint64_t now;
        int period;
        float position;
    };
    // A moment before the start counts backwards modulo the period: -100 mod 400 is 300, which
    // gives 0.75.
    const Case cases[] = {
        {1000, 400, 0}, {1100, 400, 0.25f}, {1000 + 5 * 400 + 300, 400, 0.75f}, {1500, 0, 0},
        {1500, -3, 0},  {900, 400, 0.75f}, // another thread moved the start past this moment
    };
    for (const Case& c : cases) {
        clock.set(c.now);
        EXPECT_FLOAT_EQ(envelope.getRelativeTime(c.period), c.position) << c.now;
        EXPECT_EQ(envelope.startMs, 1000);
    }
}

TEST_F(EnvelopeClockTest, StartNeverMovesBack) {
    clock.set(900); // read before another thread moved the start to 1000
    // Position 0.75 gives level 96, the same as getRelativeTime gives for this moment.
    EXPECT_NEAR(envelope.getValue(400) * 127, 96, 1e-3);
    EXPECT_EQ(envelope.startMs, 1000);
}

TEST_F(EnvelopeClockTest, CyclesContinueAcrossTheSignedMillisecondLimit) {
    clock.set(uint64_t(INT_MAX) - 99);
    // The start is taken from the installed clock when the Envelope is constructed, here 99 ms
    // below INT_MAX.
    Envelope late;
    clock.advance(1000 + 250); // 2^31 ms and more
    // 1250 ms mod 1000 gives 0.25. After getValue moves the start past 2^31 ms, 100 ms more gives
    // 0.35.
    EXPECT_FLOAT_EQ(late.getRelativeTime(1000), 0.25f);
    late.getValue(1000);
    clock.advance(100);
    EXPECT_FLOAT_EQ(late.getRelativeTime(1000), 0.35f);
}

TEST(EnvelopeThreads, ConcurrentReadersAndLevelChanges) {
    ofManualClock clock(0);
    ofSetClock(&clock);
    Envelope envelope;
    envelope.setSliders("2,3,4,5,6,8,9,12");
    std::atomic<bool> outOfRange{false};
    // Two readers each advance the shared clock 20000 times, while the main thread rewrites levels
    // 0 to 3 through handle. Every factor must stay between the volume limits and every position
    // within 0..1.
    auto reader = [&] {
        for (int i = 0; i < 20000; ++i) {
            clock.advance(1);
            float factor = envelope.getValue(97);
            float position = envelope.getRelativeTime(97);
            if (factor < envelope.minVolume || factor > envelope.maxVolume || position < 0 ||
                position >= 1)
                outOfRange = true;
        }
    };
    std::thread melodyPlayer(reader), drumPlayer(reader);
    for (int i = 0; i < 20000; ++i) {
        ofxMidiMessage message;
        message.status = MIDI_CONTROL_CHANGE;
        message.control = 2 + i % 4;
        message.value = i % 128;
        envelope.handle(message);
    }
    melodyPlayer.join();
    drumPlayer.join();
    ofSetClock(nullptr);
    EXPECT_FALSE(outOfRange);
    // The start marks the beginning of a cycle that is not in the future.
    EXPECT_LE(envelope.startMs, 40000);
    // Both readers together bring the clock to 40000, so the final start must fall within the last
    // period of 97 ms.
    EXPECT_GT(envelope.startMs, 40000 - 97);
}
} // namespace
