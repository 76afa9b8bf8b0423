/*
 * Test fixtures that start the application in a temporary folder holding its settings and a
 * picture, capture what its set-up prints, delete mp and dp, and hook the app's mirror and
 * recorder to recording stubs. RecordingCommander hands the actions it shares with the replicator
 * to its own RecordingReplicator, so mirrored-style lines and commander-only lines land in one
 * ordered list, peers.calls. SetUp and TearDown both reset the process statics, so each test
 * starts from the same global state.
 */
#pragma once

#include "app/testApp.h"
#include "platform/ofxMidiMessage.h"
#include "support/ProcessStatics.h"
#include "support/StartedApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Writes every mirrored action as one line, such as "key 114 3" or "value 8 5 -1".
class RecordingReplicator : public Replicator {
public:
    void value(int id, float x, int m) override { add("value", id, x, m); }
    void svalue(int id, const std::string& text, int m) override {
        calls.push_back("svalue " + std::to_string(id) + " " + text + " " + std::to_string(m));
    }
    void select(int m) override { calls.push_back("select " + std::to_string(m)); }
    void key(int key) override { calls.push_back("key " + std::to_string(key)); }
    void key(int key, int m) override {
        calls.push_back("key " + std::to_string(key) + " " + std::to_string(m));
    }
    void play(int m) override { calls.push_back("play " + std::to_string(m)); }
    void goTo(float x, float y) override {
        char line[64];
        // %g prints the shortest form, so goTo(0.5, 2) gives "goTo 0.5 2".
        std::snprintf(line, sizeof line, "goTo %g %g", x, y);
        calls.push_back(line);
    }
    void pause(int m) override { calls.push_back("pause " + std::to_string(m)); }
    void midiNote(bool on, int channel, int pitch, int velocity) override {
        // The bool goes through to_string as an integer, so on prints as 1 or 0.
        calls.push_back("midiNote " + std::to_string(on) + " " + std::to_string(channel) + " " +
                        std::to_string(pitch) + " " + std::to_string(velocity));
    }
    void midiControl(int control, int value) override {
        calls.push_back("midiControl " + std::to_string(control) + " " + std::to_string(value));
    }

    // Shared by value and by the commander, so both format a value the same way: value(8, 5, -1)
    // gives "value 8 5 -1".
    void add(const char* what, int id, float x, int m) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %i %g %i", what, id, x, m);
        calls.push_back(line);
    }
    std::vector<std::string> calls;
};

// The same for recorded actions.
class RecordingCommander : public Commander {
public:
    void image(const std::string& name) override { peers.calls.push_back("image " + name); }
    void scale(const std::string& name) override { peers.calls.push_back("scale " + name); }
    void restored(const std::string& name) override { peers.calls.push_back("restored " + name); }
    // Shared actions go through peers, so a recorded value reads exactly like a mirrored one.
    void value(int id, float x, int m) override { peers.value(id, x, m); }
    void svalue(int id, const std::string& text, int m) override { peers.svalue(id, text, m); }
    void select(int m) override { peers.select(m); }
    void goTo(float x, float y) override { peers.goTo(x, y); }
    void key(int key) override { peers.key(key); }
    // Every field is written, whatever the message's kind, so the line always has six numbers
    // after "midi".
    void midi(const ofxMidiMessage& m) override {
        peers.calls.push_back("midi " + std::to_string(m.status) + " " + std::to_string(m.channel) +
                              " " + std::to_string(m.pitch) + " " + std::to_string(m.velocity) +
                              " " + std::to_string(m.control) + " " + std::to_string(m.value));
    }
    RecordingReplicator peers;
};

// A started program without a window and without its timing threads, whose mirrored and
// recorded actions are written down.
class HeadlessApp : public testing::Test {
protected:
    // The settings the program starts with.
    virtual std::string config() const { return "image=a.png\n"; }

    void SetUp() override {
        resetProcessStatics();
        // The settings and the picture exist before the app is made and set up inside the folder.
        folder = makeTempFolder(config());
        writeShapesPicture(folder + "/a.png");
        // previous is what enterFolder returned, handed back to leaveFolder in TearDown.
        previous = enterFolder(folder);
        app = makeApp();
        // Capture begins just before setup and ends just after, so setupOutput holds only what
        // setup printed.
        testing::internal::CaptureStdout();
        app->setup();
        setupOutput = testing::internal::GetCapturedStdout();
        // The timing threads would step the melodies under the test's feet.
        delete mp;
        // Nulling after delete leaves no dangling pointer for later code to delete or use again.
        mp = nullptr;
        delete dp;
        dp = nullptr;
        // Hooked only after setup, so actions taken during setup are not in mirrored or recorded.
        app->mirror = &mirrored;
        app->recorder = &recorded;
        melody = app->controller.getCurrentMelody();
    }

    void TearDown() override {
        // The app is closed while the current folder is still its own; the statics are reset only
        // after that.
        closeApp(app);
        leaveFolder(previous);
        // Reset again so the next test starts without what this one left in the statics.
        resetProcessStatics();
    }

    // The application under test; a test may put a subclass that watches a virtual call.
    virtual std::unique_ptr<testApp> makeApp() { return std::make_unique<testApp>(""); }

    std::unique_ptr<testApp> app;
    RecordingReplicator mirrored;
    RecordingCommander recorded;
    Melody* melody = nullptr;
    // previous is the folder the test ran from, restored in TearDown.
    std::string folder, previous;
    // What the set-up printed.
    std::string setupOutput;
};
