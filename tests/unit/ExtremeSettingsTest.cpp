/*
 * Runs the headless application with settings at the ends of their ranges. Each case restarts the
 * app, so it sees only its own settings. The first test checks that extreme values are either
 * replaced by defaults or computed without leaving the int range. The second checks that values
 * outside what their key can mean produce an "ignored key=value, using default" line and take the
 * default, and that no other such lines appear. oneStep plays a single melody step under the app
 * lock and returns the tones the scheduler captured.
 */
#include "engine/Analyzer.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "engine/Note.h"
#include "engine/Panning.h"
#include "platform/ofKeys.h"
#include "platform/ofxOscMessage.h"
#include "support/HeadlessApp.h"
#include "support/MidiMessages.h"
#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

// Settings at the ends of their range, each run through the code that reads it. Overflows
// there are undefined behaviour, so a sanitizer build proves what a plain build cannot see.
namespace {
class ExtremeSettings : public HeadlessApp {
protected:
    // Every run loads the same image, with the case's settings appended.
    std::string config() const override { return "image=a.png\n" + extra; }
    // Restarts the program on the extra settings.
    void restart(const std::string& settings) {
        // The running app is torn down before the settings change, so the new SetUp reads only the
        // new text.
        TearDown();
        extra = settings;
        SetUp();
    }
    std::string extra;
};

// The tones of one step of the melody, which plays its first note that is no rest.
std::vector<NotePlayer*> oneStep(testApp& app, Melody& m, SchedulerCapture& scheduler) {
    scheduler.clear();
    // Playback state is changed under the app's recursive lock, as the app's own threads use it.
    std::lock_guard<RecursiveMutex> lock(app.appLock);
    m.paused = false;
    // The step starts at the first note with a pitch of 0 or more, skipping rests.
    m.current = std::find_if(m.notes.begin(), m.notes.end(), [](Note* n) { return n->note >= 0; });
    EXPECT_NE(m.current, m.notes.end());
    // Counters are reset to -1, as generate leaves them.
    for (Note* n : m.notes)
        n->counter = -1;
    m.playNext(1, 1.0f, 200, 0);
    return scheduler.notes();
}

// Builds a control-change message carrying the given controller number and value.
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
             // Negative caps are replaced by the defaults of 5000 and 8000. Durations are summed
             // in 64 bits, so the check against totalDur cannot overflow itself, and every
             // duration must be 0 or more.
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
             // Three echoes are asked for, but the next echo's pitch would pass the int's end, so
             // only the first tone is scheduled.
             m.echo = 3;
             EXPECT_EQ(oneStep(app, m, scheduler).size(), 1u);
         }},
        {"an echo stepping past the bottom ends after its first tone", "echoPitch=-2147483648\n",
         [](testApp& app, Melody& m) {
             SchedulerCapture scheduler;
             m.echo = 3;
             EXPECT_EQ(oneStep(app, m, scheduler).size(), 1u);
         }},
        // The settings no longer give such ranges (they are outside what a tick or a tempo can
        // be); the controls still compute them wide.
        {"a tick control spanning the int sets no tick outside the tick's range", "tickCh=7\n",
         [](testApp& app, Melody&) {
             app.tickControl.min = INT_MIN;
             app.tickControl.max = INT_MAX;
             int before = app.baseTick;
             // With min and max spanning the whole int, every control value maps outside the
             // tick's range, so baseTick keeps its value. stdout is captured only to silence the
             // prints.
             for (int value : {0, 63, 64, 127}) {
                 ofxMidiMessage m = control(7, value);
                 testing::internal::CaptureStdout();
                 app.newMidiMessage(m);
                 testing::internal::GetCapturedStdout();
                 EXPECT_EQ(app.baseTick, before) << value;
             }
         }},
        {"a bpm control whose top no int holds sets nothing there", "bpmCh=8\n",
         [](testApp& app, Melody&) {
             app.bpmControl.max = INT_MAX;
             ofxMidiMessage half = control(8, 64);
             testing::internal::CaptureStdout();
             app.newMidiMessage(half);
             int set = app.bpm;
             ofxMidiMessage top = control(8, 127);
             app.newMidiMessage(top);
             std::string printed = testing::internal::GetCapturedStdout();
             // Value 64 scales the top in float and converts to int. Value 127 rounds to
             // 2147483648 in float, which no int holds, so it is reported and bpm keeps the
             // earlier value.
             EXPECT_EQ(set, static_cast<int>(static_cast<float>(2147483647.0 * 64 / 127)));
             EXPECT_EQ(app.bpm, set);
             EXPECT_NE(printed.find("ignored bpm=2147483648\n"), std::string::npos) << printed;
         }},
        {"a volume beyond an int, from a peer's controller, is the int's end",
         "amplCh=22\namplMx=2147483647\n",
         [](testApp& app, Melody& m) {
             // The OSC path carries controller 22 with value 63. The offset computed from amplMx
             // exceeds the int range and is held at INT_MAX.
             ofxOscMessage message;
             message.setAddress("/te/midi/control");
             message.addIntArg(22);
             message.addIntArg(63);
             testing::internal::CaptureStdout();
             app.newOscMessage(message);
             testing::internal::GetCapturedStdout();
             EXPECT_EQ(m.veloOffset, INT_MAX);
         }},
        {"a note as long as the cap allows, tied over to its repeat",
         "maxNoteDuration=2147483647\n",
         [](testApp& app, Melody& m) {
             SchedulerCapture scheduler;
             // Every note has the same pitch and the largest allowed duration, and legato 1.5
             // stretches it. The tone is tied over to its repeat and its length is held at INT_MAX
             // rather than wrapping.
             m.legato = 1.5f;
             for (Note* n : m.notes) {
                 n->note = 60;
                 n->dur = Analyzer::maxnote;
             }
             std::vector<NotePlayer*> tones = oneStep(app, m, scheduler);
             ASSERT_EQ(tones.size(), 1u);
             EXPECT_EQ(tones[0]->duration, INT_MAX);
         }},
        {"a pan scale beyond a float gives the default", "pan.scale=1e40\n",
         [](testApp&, Melody&) { EXPECT_EQ(panning.scale, 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts on its settings and needs a melody from the loaded image.
        restart(c.settings);
        ASSERT_TRUE(melody);
        c.check(*app, *melody);
    }
}

// A setting outside what its key can mean, or a range whose ends are reversed, is reported
// and its default used; the keys that use it then act as with the default.
TEST_F(ExtremeSettings, RangesOutsideTheirMeaningGiveTheDefaults) {
    auto pressed = [](testApp& app, std::initializer_list<int> keys) {
        for (int key : keys)
            app.keyPressed(key);
    };
    struct Case {
        std::string settings;
        std::vector<std::string> reports;
        std::function<void(testApp&, Melody&)> check;
    } cases[] = {
        {"tick=100\ntickMx=-1\n",
         {"ignored tickMx=-1, using 127"},
         [&](testApp& app, Melody&) {
             // tickMx falls back to 127, so F9 raises the tick by 5 from 100.
             pressed(app, {OF_KEY_F9});
             EXPECT_EQ(app.baseTick, 105);
         }},
        {"tick=100\ntickMn=70000\ntickMx=60000\n",
         {"ignored tickMn=70000, using 0"},
         [&](testApp& app, Melody&) {
             // Only tickMn is reported, and tickMx=60000 is kept. F9 then F8 twice gives 100, 105,
             // 100, 95.
             pressed(app, {OF_KEY_F9, OF_KEY_F8, OF_KEY_F8});
             EXPECT_EQ(app.baseTick, 95);
         }},
        {"tick=100\ntickMn=500\ntickMx=200\n",
         {"ignored tickMn=500, using 0", "ignored tickMx=200, using 127"},
         [&](testApp& app, Melody&) {
             // The minimum lies above the maximum, so both ends are reported and reset.
             pressed(app, {OF_KEY_F9});
             EXPECT_EQ(app.baseTick, 105);
         }},
        {"tick=100\ntickMx=101\n",
         {},
         [&](testApp& app, Melody&) {
             // A top of 101 is accepted, and F9 stops there instead of reaching 105.
             pressed(app, {OF_KEY_F9});
             EXPECT_EQ(app.baseTick, 101);
         }},
        {"bpm=100\nbpmMn=200\n",
         {"ignored bpmMn=200, using 0"},
         [&](testApp& app, Melody&) {
             // A minimum of 200 lies above the start value of 100 and is replaced by 0. F7 then
             // raises bpm by 5.
             pressed(app, {OF_KEY_F7});
             EXPECT_EQ(app.bpm, 105);
         }},
        {"bpm=100\nbpmMx=70000\nbpmCh=128\n",
         {"ignored bpmMx=70000, using 127", "ignored bpmCh=128, using -1"},
         [&](testApp& app, Melody&) {
             // Six presses of F7 would reach 130 from 100, but the default top of 127 holds it.
             // Controller 128 is out of MIDI range, so no controller is bound.
             pressed(app, {OF_KEY_F7, OF_KEY_F7, OF_KEY_F7, OF_KEY_F7, OF_KEY_F7, OF_KEY_F7});
             EXPECT_EQ(app.bpm, 127);
             EXPECT_EQ(app.bpmControl.cc, -1);
         }},
        {"qualityCh=-2147483648\n",
         {"ignored qualityCh=-2147483648, using -1"},
         [](testApp& app, Melody&) { EXPECT_EQ(app.controller.qualityControl.cc, -1); }},
        {"drums=-2147483648\n",
         {"ignored drums=-2147483648, using 35,38,49,52"},
         [&](testApp& app, Melody& m) {
             // 'A' and 'a' switch on drum mode and a chord mode, which the asserts confirm, and
             // every scheduled tone must come from the default drum list.
             pressed(app, {'A', 'a'});
             ASSERT_TRUE(m.drumMode);
             ASSERT_NE(m.chordMode, 0);
             SchedulerCapture scheduler;
             std::vector<NotePlayer*> tones = oneStep(app, m, scheduler);
             ASSERT_FALSE(tones.empty());
             for (NotePlayer* tone : tones)
                 EXPECT_TRUE(tone->note == 35 || tone->note == 38 || tone->note == 49 ||
                             tone->note == 52)
                     << tone->note;
         }},
        {"drumkit=35 x\n",
         {"ignored drumkit=35 x, using 35,38,49,52"},
         [](testApp&, Melody&) {
             // A token that is not a number rejects the whole kit, and the default gives four drum
             // types and four drum melodies.
             EXPECT_EQ(DrumKit::numDrumTypes, 4);
             EXPECT_EQ(DrumKit::numDrumMelos, 4);
         }},
        {"effect=-2147483648\n",
         {"ignored effect=-2147483648, using 1"},
         [&](testApp& app, Melody&) {
             // From the default of 1, two presses of '<' end at 0, not at -1.
             pressed(app, {'<', '<'});
             EXPECT_EQ(MidiInstruments::m_Effect, 0);
         }},
        {"effect=128\nmeloKnob=-1\n",
         {"ignored effect=128, using 1", "ignored meloKnob=-1, using 15"},
         [&](testApp& app, Melody&) {
             // From the default of 1, '>' gives 2. meloKnob falls back to 15.
             pressed(app, {'>'});
             EXPECT_EQ(MidiInstruments::m_Effect, 2);
             EXPECT_EQ(app.controller.meloKnob, 15);
         }},
        {"alpha=-1\n",
         {"ignored alpha=-1, using 30"},
         [](testApp& app, Melody&) { EXPECT_EQ(app.getAlpha(), 30); }},
        {"alpha=256\n",
         {"ignored alpha=256, using 30"},
         [](testApp& app, Melody&) { EXPECT_EQ(app.getAlpha(), 30); }},
        {"minVolume=-1\nmaxVolume=-2147483648\n",
         {"ignored minVolume=-1, using 100", "ignored maxVolume=-2147483648, using 127"},
         [](testApp& app, Melody&) {
             // The volume defaults 100 and 127 are stored divided by 127.
             EXPECT_EQ(app.envelope.minVolume, 100 / 127.0f);
             EXPECT_EQ(app.envelope.maxVolume, 1.0f);
         }},
        {"webport=-1\noscListen=65536\n",
         {"ignored webport=-1, using 0", "ignored oscListen=65536, using 0"},
         [](testApp& app, Melody&) {
             // Port 0 is the default for both, and it leaves the web controller stopped and the
             // replicator listening on no port.
             EXPECT_FALSE(app.webController.isRunning());
             EXPECT_EQ(app.replicator.listenPort(), 0);
         }},
        {"lowest=100\nhighest=50\n",
         {"ignored lowest=100, using 0", "ignored highest=50, using 127"},
         [](testApp&, Melody&) {
             // lowest above highest resets both ends to 0 and 127.
             EXPECT_EQ(Analyzer::lowest, 0);
             EXPECT_EQ(Analyzer::highest, 127);
         }},
        {"maxNoteDuration=-5\npauseduration=-1\npan.transition=-1\nminShapeWidth=-1\n",
         {"ignored maxNoteDuration=-5, using 5000", "ignored pauseduration=-1, using 50",
          "ignored pan.transition=-1, using 1000", "ignored minShapeWidth=-1, using 5"},
         [](testApp& app, Melody&) {
             EXPECT_EQ(Analyzer::maxnote, 5000);
             EXPECT_EQ(Melody::pauseDuration, 50);
             EXPECT_EQ(panning.transitionMs, 1000);
             EXPECT_EQ(app.analyzer.minShapeWidth, 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        restart(c.settings);
        ASSERT_TRUE(melody);
        testing::internal::CaptureStdout();
        c.check(*app, *melody);
        // Reports printed during restart are held in setupOutput, so they are joined with what the
        // check printed.
        std::string printed = setupOutput + testing::internal::GetCapturedStdout();
        for (const std::string& report : c.reports)
            EXPECT_NE(printed.find(report + "\n"), std::string::npos) << report << "\n" << printed;
        // Every "ignored " occurrence is counted, so a case that prints more reports than it
        // expects fails.
        size_t ignored = 0;
        for (size_t at = printed.find("ignored "); at != std::string::npos;
             at = printed.find("ignored ", at + 1))
            ++ignored;
        EXPECT_EQ(ignored, c.reports.size()) << printed;
    }
}
} // namespace
