/*
 * Tests the app's value interface through the HeadlessApp fixture, which provides the app, a
 * current melody and two call logs, mirrored and recorded. setValue and setStrValue route an id
 * with a number or a text to a field of the app or of a melody. A value outside its target's range
 * prints a line starting "ignored " and changes nothing. Each accepted call is recorded for peers
 * and is mirrored only when its last argument is true. The adjust methods step volume, tick and
 * bpm within clamped bounds. The last tests send values at the ends of the float and int ranges
 * through OSC, goTo and key presses, then play every melody and check that every value stays in
 * range.
 */
#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "engine/Note.h"
#include "platform/ofImage.h"
#include "platform/ofKeys.h"
#include "platform/ofxOscMessage.h"
#include "support/HeadlessApp.h"
#include "support/SchedulerCapture.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {
using ValueInterface = HeadlessApp;

// One setValue call and the check that must hold once it has run.
struct Effect {
    int id;
    float x;
    std::function<bool(testApp&, Melody&)> holds;
};

// How many slots of the drum cycle list the melody.
int listed(testApp& a, Melody& m) {
    // Counts pointer occurrences, so a melody listed twice in one slot counts twice.
    int count = 0;
    for (const DrumEvent& slot : a.drumKit.slots)
        count += static_cast<int>(std::count(slot.begin(), slot.end(), &m));
    return count;
}

TEST_F(ValueInterface, EachIdReachesItsTarget) {
    // Four drum types, so drumTypeId 5 wraps to type index 1 (5 mod 4) and -1 wraps to index 3.
    // The numbers in the cases also show that values are truncated: tick 150.7 gives 150, volume
    // -2.9 gives -2, and bpm 7 gives a beatPeriod of 60000 / 7 = 8571.
    DrumKit::initDrums("35,38,49,52");
    const Effect effects[] = {
        {tickId, 150.7f, [](testApp& a, Melody&) { return a.baseTick == 150; }},
        {tickId, 60000, [](testApp& a, Melody&) { return a.baseTick == 60000; }},
        {tickId, 1, [](testApp& a, Melody&) { return a.baseTick == 1; }},
        {bpmId, 120, [](testApp& a, Melody&) { return a.bpm == 120 && a.beatPeriod == 500; }},
        {bpmId, 7, [](testApp& a, Melody&) { return a.bpm == 7 && a.beatPeriod == 8571; }},
        {drumCountId, 2,
         [](testApp& a, Melody& m) { return m.drumState->hits == 2 && listed(a, m) == 2; }},
        {drumTypeId, 5,
         [](testApp& a, Melody& m) { return m.drumState->typeIndex == 1 && listed(a, m) == 2; }},
        {drumTypeId, -1, [](testApp&, Melody& m) { return m.drumState->typeIndex == 3; }},
        {drumCountId, 128,
         [](testApp& a, Melody& m) { return m.drumState->hits == 128 && listed(a, m) == 128; }},
        {drumCountId, 0,
         [](testApp& a, Melody& m) { return m.drumState->hits == 0 && listed(a, m) == 0; }},
        {echoId, 3, [](testApp&, Melody& m) { return m.echo == 3; }},
        {legatoId, 0.5f, [](testApp&, Melody& m) { return m.legato == 0.5f; }},
        {volumeId, 300, [](testApp&, Melody& m) { return m.veloOffset == 300; }},
        {volumeId, -2.9f, [](testApp&, Melody& m) { return m.veloOffset == -2; }},
        {qualityId, 70, [](testApp&, Melody& m) { return m.quality == 70; }},
        {alphaId, 80, [](testApp& a, Melody&) { return a.alpha == 80; }},
        {displayModeId, 2, [](testApp& a, Melody&) { return a.displayMode == 2; }},
        {dynamicId, 0.25f, [](testApp&, Melody& m) { return m.dynamic == 0.25f; }},
        {channelId, 2 * 256 + 16, [](testApp&, Melody& m) { return m.instrument == 528; }},
        {channelId, -1, [](testApp&, Melody& m) { return m.instrument == -1; }},
    };
    // The effects run in order on the same melody, so each one sees the state left by the one
    // before. A melody id of -1 reaches the fixture's melody.
    for (const Effect& e : effects) {
        app->setValue(e.id, e.x, -1, false);
        EXPECT_TRUE(e.holds(*app, *melody)) << "id " << e.id << " value " << e.x;
    }
}

TEST_F(ValueInterface, MovesKeepTheOtherCoordinate) {
    ofVec3f start = melody->center;
    // offsetId sets only y and positionXId sets only x.
    app->setValue(offsetId, start.y + 10, melody->id, false);
    EXPECT_EQ(melody->center.x, start.x);
    EXPECT_EQ(melody->center.y, start.y + 10);
    app->setValue(positionXId, start.x + 20, melody->id, false);
    EXPECT_EQ(melody->center.x, start.x + 20);
    EXPECT_EQ(melody->center.y, start.y + 10);
}

TEST_F(ValueInterface, TextsReachTheirTargets) {
    // A name that differs from the current one is chosen, so the check can tell a change from no
    // change.
    std::string dest = Melody::getDestName(melody->dest == 0 ? 1 : 0);
    std::string chord = Melody::getChordName(melody->chordMode == 0 ? 1 : 0);
    app->setStrValue(destId, dest, -1, false);
    app->setStrValue(chordId, chord, -1, false);
    EXPECT_EQ(melody->getDestName(), dest);
    EXPECT_EQ(melody->getChordName(), chord);
}

TEST_F(ValueInterface, ValuesTheTargetsCannotHoldAreIgnored) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases sit just past each range shown elsewhere: tick 1..60000, bpm from 1, drum count
    // 0..128, echo 0..16, and channel 16 for MIDI. NaN and infinity are tried on nearly every id.
    const std::pair<int, float> cases[] = {
        {tickId, 0},        {tickId, -5},          {tickId, nan},     {tickId, 3e9f},
        {tickId, 60001},    {tickId, 1e9f},        {bpmId, 0},        {bpmId, 0.5f},
        {bpmId, -120},      {bpmId, 60001},        {bpmId, inf},      {drumCountId, -1},
        {drumCountId, 129}, {drumCountId, nan},    {drumTypeId, inf}, {echoId, -1},
        {echoId, 17},       {legatoId, nan},       {offsetId, inf},   {positionXId, -inf},
        {volumeId, nan},    {volumeId, 1e20f},     {qualityId, inf},  {dynamicId, nan},
        {channelId, 17},    {channelId, 256 + 17}, {channelId, -2},   {channelId, nan},
        {alphaId, -inf},    {displayModeId, nan},
    };
    for (const auto& [id, x] : cases) {
        // Snapshot taken before each case, so each case is compared with the state just before it.
        int tick = app->baseTick, bpm = app->bpm, period = app->beatPeriod;
        ofVec3f center = melody->center;
        int echo = melody->echo, volume = melody->veloOffset, channel = melody->instrument;
        float legato = melody->legato;
        testing::internal::CaptureStdout();
        // Broadcast is asked for here, yet nothing is mirrored or recorded afterwards, so an
        // ignored value is never passed on.
        app->setValue(id, x, -1, true);
        std::string output = testing::internal::GetCapturedStdout();
        // rfind at position 0 checks that the output starts with "ignored ".
        EXPECT_EQ(output.rfind("ignored ", 0), 0u) << id << " " << x << ": " << output;
        EXPECT_EQ(app->baseTick, tick);
        EXPECT_EQ(app->bpm, bpm);
        EXPECT_EQ(app->beatPeriod, period);
        // The melody gains no drum state from any rejected drum value.
        EXPECT_EQ(melody->drumState, nullptr) << id << " " << x;
        EXPECT_EQ(melody->center.x, center.x);
        EXPECT_EQ(melody->center.y, center.y);
        EXPECT_EQ(melody->echo, echo);
        EXPECT_EQ(melody->veloOffset, volume);
        EXPECT_EQ(melody->instrument, channel);
        EXPECT_EQ(melody->legato, legato);
    }
    EXPECT_TRUE(mirrored.calls.empty());
    EXPECT_TRUE(recorded.peers.calls.empty());
}

// The sample player takes any low byte as its folder; a MIDI channel stays within 1..16.
TEST_F(ValueInterface, ChannelsPastSixteenOnlyForTheSamplePlayer) {
    struct Case {
        const char* dest;
        float channel;
        bool taken;
    };
    // For MIDI, 16 is taken but 17 and 256 + 17 (low byte 17) are not. AUDIO takes 255 and 2 * 256
    // + 200. -1 is taken for both destinations, while -2, -256 + 17 and -300 are refused.
    const Case cases[] = {
        {"MIDI", 17, false},  {"MIDI", 256 + 17, false},      {"MIDI", 16, true},
        {"OSC", 255, false},  {"MIDI+OSC", 18, false},        {"AUDIO", 17, true},
        {"AUDIO", 255, true}, {"AUDIO", 2 * 256 + 200, true}, {"AUDIO", 0, true},
        {"AUDIO", -1, true},  {"AUDIO", -2, false},           {"AUDIO", -256 + 17, false},
        {"MIDI", -1, true},   {"MIDI", -300, false},
    };
    for (const Case& c : cases) {
        melody->setDest(c.dest);
        // Reset before each case, so a refused value shows as 5 left unchanged.
        melody->instrument = 5;
        testing::internal::CaptureStdout();
        app->setValue(channelId, c.channel, melody->id, false);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(melody->instrument, c.taken ? static_cast<int>(c.channel) : 5)
            << c.dest << " " << c.channel;
        // A taken channel prints nothing; a refused one prints a line.
        EXPECT_EQ(output.empty(), c.taken) << c.dest << " " << c.channel << ": " << output;
    }
}

TEST_F(ValueInterface, NoDrumTypesNoDrumTypeIndex) {
    // With no drum types there is no index to wrap to, so the value is refused with this exact
    // line.
    DrumKit::initDrums("");
    testing::internal::CaptureStdout();
    app->setValue(drumTypeId, 1, -1, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ignored drtype=1\n");
    EXPECT_EQ(melody->drumState, nullptr);
    // DrumKit state is static, so the four types are restored for the tests that follow.
    DrumKit::initDrums("35,38,49,52");
}

TEST_F(ValueInterface, EveryTakenCallIsRecordedAndMirroredWhenAsked) {
    struct Case {
        bool text;
        int id;
        int melodyId;
        bool broadcast;
        const char* call;
    };
    // The expected lines read as "value id x melodyId" with x printed as 2, or "svalue id text
    // melodyId". Unknown id 99, unknown melody 9999 and a number sent to the text id 10 are still
    // recorded.
    const Case cases[] = {
        {false, echoId, -1, true, "value 5 2 -1"},     {false, echoId, -1, false, "value 5 2 -1"},
        {false, echoId, 9999, true, "value 5 2 9999"}, {false, destId, -1, true, "value 10 2 -1"},
        {false, 99, 3, false, "value 99 2 3"},         {true, chordId, -1, true, "svalue 11 x -1"},
        {true, echoId, 4, false, "svalue 5 x 4"},
    };
    for (const Case& c : cases) {
        mirrored.calls.clear();
        recorded.peers.calls.clear();
        if (c.text)
            app->setStrValue(c.id, "x", c.melodyId, c.broadcast);
        else
            app->setValue(c.id, 2, c.melodyId, c.broadcast);
        EXPECT_EQ(recorded.peers.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(mirrored.calls,
                  c.broadcast ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
}

TEST_F(ValueInterface, UnknownMelodyAndTextIdsChangeNothing) {
    int echo = melody->echo;
    // Melody 9999 does not exist and destId takes only text, so neither call changes the echo.
    app->setValue(echoId, 5, 9999, false);
    app->setValue(destId, 1, -1, false);
    EXPECT_EQ(melody->echo, echo);
}

TEST_F(ValueInterface, AdjustmentsClampAndReport) {
    melody->veloOffset = 125;
    // 125 + 5 clamps to 127 and -125 - 5 clamps to -127.
    app->adjustVolume(melody, 5, true);
    EXPECT_EQ(melody->veloOffset, 127);
    melody->veloOffset = -125;
    app->adjustVolume(melody, -5, false);
    EXPECT_EQ(melody->veloOffset, -127);
    app->baseTick = 200;
    app->adjustTick(5, true);
    // 200 + 5 ends at 127, the upper bound tickControl has here, and 3 - 5 stops at 1.
    EXPECT_EQ(app->baseTick, 127);
    app->baseTick = 3;
    app->adjustTick(-5, true);
    EXPECT_EQ(app->baseTick, 1);
    // A tick range beyond what the tick can take still stops at its bounds.
    app->tickControl.min = -100;
    app->tickControl.max = 100000;
    app->baseTick = 59998;
    app->adjustTick(5, false);
    EXPECT_EQ(app->baseTick, 60000);
    app->baseTick = 3;
    app->adjustTick(-5, false);
    EXPECT_EQ(app->baseTick, 1);
    app->bpm = 60;
    app->adjustPeriod(5, false);
    EXPECT_EQ(app->bpm, 65);
    // 60 + 5 gives bpm 65, so beatPeriod becomes 60000 / 65 = 923.
    EXPECT_EQ(app->beatPeriod, 60000 / 65);
    app->bpm = 3;
    app->adjustPeriod(-5, false);
    EXPECT_EQ(app->bpm, 1);
    EXPECT_EQ(app->beatPeriod, 60000);
    std::string id = std::to_string(melody->id);
    // Only the three calls made with true are mirrored, while all eight adjustments are recorded.
    EXPECT_EQ(mirrored.calls,
              (std::vector<std::string>{"value 8 127 " + id, "value 1 127 -1", "value 1 1 -1"}));
    EXPECT_EQ(recorded.peers.calls.size(), 8u);
}

// A value at the int limits, from the settings or a file, steps from the end of its range.
TEST_F(ValueInterface, AdjustmentsFromTheIntLimits) {
    enum Target { volume, tick, period };
    struct Case {
        Target target;
        int start, delta, result;
    };
    // A start past the range is clamped before the step: volume INT_MAX - 5 becomes 127 - 5 = 122,
    // and bpm INT_MAX - 5 becomes 60000 - 5 = 59995. Stepping beyond INT_MAX or INT_MIN also ends
    // at the bounds.
    const Case cases[] = {
        {volume, INT_MAX, 5, 127},    {volume, INT_MIN, -5, -127}, {volume, INT_MAX, -5, 122},
        {tick, INT_MAX, 5, 60000},    {tick, INT_MIN, -5, 1},      {period, INT_MAX, 5, 60000},
        {period, INT_MAX, -5, 59995}, {period, INT_MIN, -5, 1},
    };
    // The controls are widened to the whole int range, so only each value's own limits can clamp
    // it.
    app->tickControl.min = INT_MIN;
    app->tickControl.max = INT_MAX;
    app->bpmControl.min = INT_MIN;
    app->bpmControl.max = INT_MAX;
    for (const Case& c : cases) {
        int result = 0;
        if (c.target == volume) {
            melody->veloOffset = c.start;
            app->adjustVolume(melody, c.delta, false);
            result = melody->veloOffset;
        } else if (c.target == tick) {
            app->baseTick = c.start;
            app->adjustTick(c.delta, false);
            result = app->baseTick;
        } else {
            app->bpm = c.start;
            app->adjustPeriod(c.delta, false);
            result = app->bpm;
            EXPECT_EQ(app->beatPeriod, 60000 / result);
        }
        EXPECT_EQ(result, c.result) << c.target << " " << c.start << " " << c.delta;
    }
}

TEST_F(ValueInterface, SelectionIsMirroredAndRecorded) {
    // The fixture needs at least two melodies, so selecting the last one is a real change.
    Melody* last = app->analyzer.melodies.back();
    ASSERT_NE(last, melody);
    app->select(last->id);
    EXPECT_EQ(app->controller.getCurrentMelody(), last);
    std::vector<std::string> select{"select " + std::to_string(last->id)};
    EXPECT_EQ(mirrored.calls, select);
    EXPECT_EQ(recorded.peers.calls, select);
}

// Steps every melody through each of its notes and the drum cycle through one beat, and runs
// the notes handed over to the end: all that the values set reach.
void playEveryMelody(testApp& app, SchedulerCapture& scheduler) {
    {
        std::lock_guard<RecursiveMutex> lock(app.appLock);
        for (Melody* m : app.analyzer.melodies) {
            m->paused = false;
            m->current = m->notes.begin();
            for (size_t k = 0; k < m->notes.size(); ++k) {
                for (Note* n : m->notes)
                    n->counter = -1;
                m->playNext(1, 1.0f, app.baseTick, 0);
            }
        }
        // Slots 0 through numSlots inclusive: the last one wraps back to phase 0, so the drum
        // cycle passes through every slot and returns to its start.
        for (int slot = 0; slot <= DrumKit::numSlots; ++slot)
            app.drumKit.tick(float(slot % DrumKit::numSlots) / DrumKit::numSlots, 100, 0,
                             float(app.beatPeriod));
    }
    // The pass at 0 and then at 1e12 runs everything the playing scheduled; clear empties the
    // capture before the next value.
    scheduler.pass(0);
    scheduler.pass(1e12);
    scheduler.clear();
}

// Every numeric value at the ends of the float and the int ranges, as a peer may send it, then
// the melodies played, paused, sent to a point and stepped, and the keys that step the values
// pressed: every step stays defined (the sanitizer build ends the test at the first one that
// is not) and every value set lies within its range.
TEST_F(ValueInterface, ValuesAtTheEndsOfTheirTypesKeepEveryStepDefined) {
    const float inf = std::numeric_limits<float>::infinity();
    // float(INT_MAX) is 2^31, just past an int; the float below it is the largest an int holds.
    const float largestInt = std::nextafter(float(INT_MAX), 0.0f);
    const float ends[] = {FLT_MAX,        -FLT_MAX,       inf,        -inf,  std::nanf(""),
                          float(INT_MIN), float(INT_MAX), largestInt, -1e9f, 1e9f,
                          -129,           FLT_MIN,        0};
    // Play and pause the melody, pause and resume everything, and the keys that step values.
    const std::string keys = "pp()!.+-<>yY";
    const int functionKeys[] = {OF_KEY_F5, OF_KEY_F5, OF_KEY_F11,     OF_KEY_F12,
                                OF_KEY_F2, OF_KEY_F3, OF_KEY_F6,      OF_KEY_F7,
                                OF_KEY_F8, OF_KEY_F9, OF_KEY_PAGE_UP, OF_KEY_PAGE_DOWN};
    SchedulerCapture scheduler;
    // The loop runs over every numeric id between tickId and positionXId and skips the text ids.
    for (int id = tickId; id <= positionXId; ++id) {
        if (id == destId || id == chordId || id == deviceId)
            continue;
        for (float x : ends) {
            SCOPED_TRACE(testing::Message() << "id " << id << " value " << x);
            // The sample player takes channel numbers that MIDI does not.
            app->setStrValue(destId, x < 0 ? "AUDIO" : "MIDI", melody->id, false);
            // The same value arrives by OSC as /te/value, with the id, the melody id and the
            // value; /te/goto and goTo then move to x on both coordinates.
            ofxOscMessage value;
            value.setAddress("/te/value");
            value.addIntArg(id);
            value.addIntArg(melody->id);
            value.addFloatArg(x);
            ofxOscMessage jump;
            jump.setAddress("/te/goto");
            jump.addFloatArg(x);
            jump.addFloatArg(x);
            testing::internal::CaptureStdout();
            app->newOscMessage(value);
            app->newOscMessage(jump);
            app->goTo(x, x);
            for (char key : keys)
                app->keyPressed(key);
            for (int key : functionKeys)
                app->keyPressed(key);
            playEveryMelody(*app, scheduler);
            // The printed output is captured only to keep it out of the test log.
            testing::internal::GetCapturedStdout();
            EXPECT_GE(app->baseTick, testApp::minTick);
            EXPECT_LE(app->baseTick, testApp::maxTick);
            EXPECT_GE(app->bpm, 1);
            EXPECT_LE(app->bpm, testApp::maxBpm);
            // After a jump to any value, the centre stays within twice ofImage::maxSide on each
            // axis.
            EXPECT_LE(std::fabs(melody->center.x), 2 * ofImage::maxSide);
            EXPECT_LE(std::fabs(melody->center.y), 2 * ofImage::maxSide);
            EXPECT_GE(app->getAlpha(), 0);
            EXPECT_LE(app->getAlpha(), 255);
            EXPECT_GE(app->displayMode, 0);
            EXPECT_LE(app->displayMode, testApp::lastDisplayMode);
        }
    }
}

TEST_F(ValueInterface, IgnoreListFiltersKeys) {
    // 9 is filtered by the ignore list, while 'p' is allowed.
    EXPECT_FALSE(app->isAllowed(9));
    EXPECT_TRUE(app->isAllowed('p'));
}
} // namespace
