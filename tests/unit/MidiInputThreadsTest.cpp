/*
 * Runs the headless app with MIDI input dispatched on its own thread, first beside a feeder
 * thread, the frame loop and both player threads, then while the app is torn down with thousands
 * of messages still queued. The checks are only loose counts. The point is that every path runs at
 * the same time, so a sanitizer build reports any data race or use after the end. Standard output
 * is captured around each run and thrown away.
 */
#include "app/FrameSnapshot.h"
#include "engine/Conditions.h"
#include "engine/Melody.h"
#include "platform/ofxMidiMessage.h"
#include "playback/DrumPlayer.h"
#include "playback/MidiPlayer.h"
#include "support/HeadlessApp.h"
#include "support/MidiMessages.h"
#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// MIDI input on its own thread while the frame loop and both timing threads run: every kind
// of message the dispatch handles, over and over (a race shows under ThreadSanitizer).
class MidiInputThreads : public HeadlessApp {
protected:
    // Rule 0 waits on control 30 alone, and the feeder's first message sets it to 127, so the
    // frame loop can see the rule active. The channel and ccmap lines name the controls the
    // feeder's later messages use.
    std::string config() const override {
        return "image=a.png\ntick=5\nbpm=240\ntickCh=7\ntickMn=5\ntickMx=20\nbpmCh=8\n"
               "amplCh=70\nattackCh=71\ndynamCh=77\nrule0=midi 30\nrule1=midi 30 31\n"
               "ccmap20=$table\nccmap23=$panx\nccmap21=a\n";
    }
};

// Builds each message through the shared helper with the same fixed arguments 1 and 0, so only the
// status and the two data values vary.
ofxMidiMessage message(MidiStatus status, int a, int b) {
    return midiMessage(status, 1, a, b, 0);
}

TEST_F(MidiInputThreads, DispatchRunsBesideFramesAndTimingThreads) {
    SchedulerCapture capture; // notes stay unsent
    app->keyMapper.init(app->settings, app.get());
    // The players are built by hand into the fixture's mp and dp. They share the app lock that the
    // frame copy below holds.
    mp = new MidiPlayer(&app->analyzer, &app->envelope, &app->controller, &app->appLock,
                        &app->beatPeriod, &app->tick, &app->paused);
    dp = new DrumPlayer(&app->drumKit, &app->envelope, &app->appLock, app.get(), &app->beatPeriod,
                        &app->paused);
    CaptureStdout();
    mp->startThread(false, false);
    dp->startThread(false, false);
    app->midiInput.start(app.get());

    const ofxMidiMessage messages[] = {
        message(MIDI_CONTROL_CHANGE, 30, 127), message(MIDI_NOTE_ON, 60, 100),
        message(MIDI_CONTROL_CHANGE, 7, 64),   message(MIDI_CONTROL_CHANGE, 8, 100),
        message(MIDI_CONTROL_CHANGE, 15, 40),  message(MIDI_CONTROL_CHANGE, 70, 90),
        message(MIDI_CONTROL_CHANGE, 71, 10),  message(MIDI_CONTROL_CHANGE, 77, 64),
        message(MIDI_CONTROL_CHANGE, 20, 1),   message(MIDI_CONTROL_CHANGE, 23, 100),
        message(MIDI_CONTROL_CHANGE, 14, 17),  message(MIDI_CONTROL_CHANGE, 45, 127),
        message(MIDI_CONTROL_CHANGE, 21, 1),   message(MIDI_CONTROL_CHANGE, 99, 3),
        message(MIDI_NOTE_OFF, 60, 0),         message(MIDI_CONTROL_CHANGE, 31, 0),
    };
    // The feeder replays all sixteen messages every 2 ms until told to stop. sent grows by 16 per
    // pass, so the later check of more than 160 means more than ten whole passes.
    std::atomic<bool> feeding{true};
    std::atomic<int> sent{0};
    std::thread feeder([&] {
        while (feeding) {
            for (ofxMidiMessage m : messages)
                app->midiInput.newMidiMessage(m);
            sent += 16;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    FrameSnapshot frame;
    MelodyFrame::View view{0, 0, 1, 1, 10, 0, false, 0, 1};
    int frames = 0;
    bool sawRule = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
        app->update();
        {
            // The snapshot copies read melodies and controller state that dispatch changes, so
            // they run under the app lock, as a frame's copy would.
            std::lock_guard<RecursiveMutex> guard(app->appLock);
            frame.copyMelodies(app->analyzer.melodies, app->controller, view, nullptr,
                               app->drumKit.position);
            frame.copyStatus(app->controller, view, app->paused, app->bpm, app->tick, app->baseTick,
                             app->envelope.editMode);
        }
        sawRule = sawRule || Conditions::isActive(0);
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Shutdown goes in this order: the feeder stops and is joined, then the input thread stops,
    // and only then are the players deleted, so no dispatch is running when they go. loopCount is
    // read before the delete.
    feeding = false;
    feeder.join();
    app->midiInput.stop();
    int passes = mp->loopCount;
    delete mp;
    mp = nullptr;
    delete dp;
    dp = nullptr;
    GetCapturedStdout();
    EXPECT_GT(frames, 10);
    EXPECT_GT(sent, 16 * 10);
    EXPECT_TRUE(sawRule);
    EXPECT_GE(passes, 10);
}

// The program ends while its MIDI input thread still has messages to dispatch: the thread is
// stopped before anything it reaches goes (a use after the end shows under the sanitizers).
TEST_F(MidiInputThreads, EndsWithMessagesStillQueued) {
    app->keyMapper.init(app->settings, app.get());
    CaptureStdout();
    app->midiInput.start(app.get());
    for (int i = 0; i < 2000; ++i) {
        ofxMidiMessage note = message(i % 2 ? MIDI_NOTE_OFF : MIDI_NOTE_ON, 60, 100);
        ofxMidiMessage control = message(MIDI_CONTROL_CHANGE, 21, 1);
        app->midiInput.newMidiMessage(note);
        app->midiInput.newMidiMessage(control);
    }
    // startClosing must leave the input thread running with messages still queued, as the next
    // check asserts, so the teardown in app.reset() is what ends it.
    app->startClosing();
    EXPECT_TRUE(app->midiInput.isThreadRunning());
    // Notes handed over until the input thread ends stay unsent: they send through the
    // program's outputs.
    SchedulerCapture scheduler;
    scheduler.clear();
    app.reset();
    GetCapturedStdout();
}
} // namespace
