#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "engine/Note.h"
#include "engine/Panning.h"
#include "platform/ofxOscMessage.h"
#include "support/HeadlessApp.h"
#include "support/MidiMessages.h"
#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Settings at the ends of their range, each run through the code that reads it. Overflows
// there are undefined behaviour, so a sanitizer build proves what a plain build cannot see.
namespace {
class ExtremeSettings : public HeadlessApp {
protected:
    std::string config() const override { return "image=a.png\n" + extra; }
    // Restarts the program on the extra settings.
    void restart(const std::string& settings) {
        TearDown();
        extra = settings;
        SetUp();
    }
    std::string extra;
};

// The tones of one step of the melody, which plays its first note that is no rest.
std::vector<NotePlayer*> oneStep(testApp& app, Melody& m, SchedulerCapture& scheduler) {
    scheduler.clear();
    std::lock_guard<RecursiveMutex> lock(app.appLock);
    m.paused = false;
    m.current = std::find_if(m.notes.begin(), m.notes.end(), [](Note* n) { return n->note >= 0; });
    EXPECT_NE(m.current, m.notes.end());
    for (Note* n : m.notes)
        n->counter = -1;
    m.playNext(1, 1.0f, 200, 0);
    return scheduler.notes();
}

ofxMidiMessage control(int number, int value) {
    return midiMessage(MIDI_CONTROL_CHANGE, 1, number, value, 0);
}

TEST_F(ExtremeSettings, AreBroughtIntoRangeOrComputedWide) {
    struct Case {
        const char* name;
        std::string settings;
        std::function<void(testApp&, Melody&)> check;
    } cases[] = {
        {"negative duration caps give the defaults",
         "lowest=-2147483648\nmaxNoteDuration=-5\nmaxPauseDuration=-2147483648\n",
         [](testApp& app, Melody&) {
             EXPECT_EQ(Analyzer::maxnote, 5000);
             EXPECT_EQ(Analyzer::maxpause, 8000);
             for (Melody* m : app.analyzer.melodies) {
                 int64_t sum = 0;
                 for (const Note* n : m->notes) {
                     EXPECT_GE(n->dur, 0);
                     sum += n->dur;
                 }
                 EXPECT_EQ(m->totalDur, sum);
             }
         }},
        {"an echo stepping past the top ends after its first tone", "echoPitch=2147483647\n",
         [](testApp& app, Melody& m) {
             SchedulerCapture scheduler;
             m.echo = 3;
             EXPECT_EQ(oneStep(app, m, scheduler).size(), 1u);
         }},
        {"an echo stepping past the bottom ends after its first tone", "echoPitch=-2147483648\n",
         [](testApp& app, Melody& m) {
             SchedulerCapture scheduler;
             m.echo = 3;
             EXPECT_EQ(oneStep(app, m, scheduler).size(), 1u);
         }},
        {"a tick control spanning the int sets no tick outside the tick's range",
         "tickCh=7\ntickMn=-2147483648\ntickMx=2147483647\n",
         [](testApp& app, Melody&) {
             int before = app.baseTick;
             for (int value : {0, 63, 64, 127}) {
                 ofxMidiMessage m = control(7, value);
                 testing::internal::CaptureStdout();
                 app.newMidiMessage(m);
                 testing::internal::GetCapturedStdout();
                 EXPECT_EQ(app.baseTick, before) << value;
             }
         }},
        {"a bpm control whose top no int holds sets nothing there", "bpmCh=8\nbpmMx=2147483647\n",
         [](testApp& app, Melody&) {
             ofxMidiMessage half = control(8, 64);
             testing::internal::CaptureStdout();
             app.newMidiMessage(half);
             int set = app.bpm;
             ofxMidiMessage top = control(8, 127);
             app.newMidiMessage(top);
             std::string printed = testing::internal::GetCapturedStdout();
             EXPECT_EQ(set, static_cast<int>(static_cast<float>(2147483647.0 * 64 / 127)));
             EXPECT_EQ(app.bpm, set);
             EXPECT_NE(printed.find("ignored bpm=2147483648\n"), std::string::npos) << printed;
         }},
        {"a volume beyond an int, from a peer's controller, is the int's end",
         "amplCh=22\namplMx=2147483647\n",
         [](testApp& app, Melody& m) {
             ofxOscMessage message;
             message.setAddress("/te/midi/control");
             message.addIntArg(22);
             message.addIntArg(63);
             testing::internal::CaptureStdout();
             app.newOscMessage(message);
             testing::internal::GetCapturedStdout();
             EXPECT_EQ(m.veloOffset, INT_MAX);
         }},
        {"a pan scale beyond a float gives the default", "pan.scale=1e40\n",
         [](testApp&, Melody&) { EXPECT_EQ(panning.scale, 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.settings);
        ASSERT_TRUE(melody);
        c.check(*app, *melody);
    }
}
} // namespace
