#include "engine/Conditions.h"
#include "engine/Melody.h"
#include "platform/ofxMidiMessage.h"
#include "support/HeadlessApp.h"
#include "support/MidiMessages.h"
#include "support/OscTestReceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

ofxMidiMessage cc(int control, int value, int port = 0) {
    return midiMessage(MIDI_CONTROL_CHANGE, 1, control, value, port);
}

// The program with controllers bound: tick on 7 (20..250), bpm on 8, the synth controls on
// 70..77, a rule on 30 for melody 0, and the key mapper set up as for an opened input. Its OSC
// output goes to receiver.
class MidiDispatch : public HeadlessApp {
protected:
    std::string config() const override {
        return "image=a.png\ntickCh=7\ntickMn=20\ntickMx=250\nbpmCh=8\namplCh=70\n"
               "attackCh=71\ndecayCh=72\nsuslCh=73\nreleaseCh=74\nfmCh=75\nsenseCh=76\n"
               "dynamCh=77\nrule0=midi 30\noscHosts=127.0.0.1:" +
               std::to_string(receiver.port()) + "\n";
    }
    void SetUp() override {
        HeadlessApp::SetUp();
        app->keyMapper.init(app->settings, app.get());
    }
    std::string send(ofxMidiMessage m) {
        CaptureStdout();
        app->newMidiMessage(m);
        return GetCapturedStdout();
    }
    // The arguments of the next OSC message with the address.
    std::vector<double> received(const std::string& address) {
        std::vector<ReceivedOsc> all = receiver.receiveUntil(address);
        if (all.empty() || all.back().address != address) {
            ADD_FAILURE() << "no " << address;
            return {};
        }
        return all.back().numbers;
    }
    std::vector<std::string> queued() {
        std::vector<std::string> all;
        std::string command;
        while (app->commandQueue.pop(command))
            all.push_back(command);
        return all;
    }

    OscTestReceiver receiver;
};

struct ControlCase {
    const char* name;
    int control, value;
    std::function<int(testApp&, Melody&)> read;
    int expected;
};

TEST_F(MidiDispatch, ControllersSetTheirValues) {
    auto tick = [](testApp& a, Melody&) { return a.baseTick.load(); };
    auto bpm = [](testApp& a, Melody&) { return a.bpm.load(); };
    auto period = [](testApp& a, Melody&) { return a.beatPeriod.load(); };
    auto volume = [](testApp&, Melody& m) { return m.veloOffset; };
    auto dynamic = [](testApp&, Melody& m) { return static_cast<int>(m.dynamic * 1000); };
    auto paused = [](testApp& a, Melody&) { return int(a.paused.load()); };
    const ControlCase cases[] = {
        {"tick at 64", 7, 64, tick, 135},
        {"tick at 127", 7, 127, tick, 250},
        {"bpm at 120", 8, 120, period, 500},
        {"bpm at 0 keeps the period", 8, 0, period, 500},
        {"bpm at 0", 8, 0, bpm, 0},
        {"ampl at 50", 70, 50, volume, 0},
        {"ampl at 127", 70, 127, volume, 195},
        {"dynam at 127", 77, 127, dynamic, 1000},
        {"stop button pressed", 46, 127, paused, 1},
        {"stop button released", 46, 0, paused, 0},
        {"value beyond 127 is ignored", 7, 200, tick, 250},
    };
    for (const ControlCase& c : cases) {
        send(cc(c.control, c.value));
        EXPECT_EQ(c.read(*app, *melody), c.expected) << c.name;
    }
}

TEST_F(MidiDispatch, NotesRecordedAndMirroredOnlyFromLocalPorts) {
    send(midiMessage(MIDI_NOTE_ON, 1, 60, 100, 0));
    send(midiMessage(MIDI_NOTE_ON, 2, 61, 0, 0));
    send(midiMessage(MIDI_NOTE_OFF, 3, 62, 5, -1));
    send(midiMessage(MIDI_NOTE_ON, 0, 60, 100, 0));
    send(midiMessage(MIDI_NOTE_ON, 17, 60, 100, 0));
    send(midiMessage(MIDI_NOTE_ON, 1, 128, 100, 0));
    send(midiMessage(MIDI_NOTE_ON, 1, 60, -1, 0));
    // The selected melody has no channel: it plays through on channel 1. A note-on with
    // velocity 0 is a note-off.
    EXPECT_EQ(mirrored.calls,
              (std::vector<std::string>{"midiNote 1 1 60 100", "midiNote 0 1 61 0"}));
    EXPECT_EQ(recorded.peers.calls,
              (std::vector<std::string>{"midi 144 1 60 100 0 0", "midi 128 2 61 0 0 0",
                                        "midi 128 3 62 5 0 0"}));
}

// The synth controls after "ampl" hand the current melody's envelope their type, 1 to 6 in
// the order of their names, and their scaled value.
TEST_F(MidiDispatch, SynthControlsSendTheirEnvelopeType) {
    const struct {
        const char* name;
        int control, value, type;
    } cases[] = {
        {"attack", 71, 10, 1},  {"decay", 72, 127, 2}, {"susl", 73, 0, 3},
        {"release", 74, 64, 4}, {"fm", 75, 1, 5},      {"sense", 76, 100, 6},
    };
    for (const auto& c : cases) {
        send(cc(c.control, c.value));
        EXPECT_EQ(received("/te/adsr"),
                  (std::vector<double>{double(melody->id), double(c.type), double(c.value)}))
            << c.name;
    }
}

// A note from a local port and one from a peer both play through the current melody (here on
// OSC, on the through channel 1); only the local one goes to the peers.
TEST_F(MidiDispatch, LocalAndPeerNotesPlayThroughTheCurrentMelody) {
    melody->dest = Melody::DEST_OSC;
    melody->veloOffset = 5;
    send(midiMessage(MIDI_NOTE_ON, 3, 60, 100, 0));
    std::vector<double> local = received("/te/note/on");
    send(midiMessage(MIDI_NOTE_ON, 4, 64, 90, -1));
    std::vector<double> peer = received("/te/note/on");
    send(midiMessage(MIDI_NOTE_ON, 4, 64, 0, -1));
    std::vector<double> peerOff = received("/te/note/off");
    ASSERT_EQ(local.size(), 7u);
    ASSERT_EQ(peer.size(), 7u);
    EXPECT_EQ((std::vector<double>{local[0], local[1], local[4], local[5]}),
              (std::vector<double>{double(melody->id), 1, 60, 105}));
    EXPECT_EQ((std::vector<double>{peer[0], peer[1], peer[4], peer[5]}),
              (std::vector<double>{double(melody->id), 1, 64, 95}));
    EXPECT_EQ(peerOff, (std::vector<double>{double(melody->id), 1}));
    EXPECT_EQ(mirrored.calls, (std::vector<std::string>{"midiNote 1 1 60 100"}));
}

// The melody's channel changes while a note is held at the input: the note-off goes to the
// note-on's channel, and the peers hear it there too.
TEST_F(MidiDispatch, NoteOffGoesToItsNoteOnsChannelAndPeers) {
    melody->dest = Melody::DEST_OSC;
    melody->instrument = 3;
    send(midiMessage(MIDI_NOTE_ON, 2, 60, 100, 0));
    std::vector<double> on = received("/te/note/on");
    melody->instrument = 5;
    send(midiMessage(MIDI_NOTE_OFF, 2, 60, 0, 0));
    std::vector<double> off = received("/te/note/off");
    ASSERT_EQ(on.size(), 7u);
    EXPECT_EQ(on[1], 3);
    EXPECT_EQ(off, (std::vector<double>{double(melody->id), 3}));
    EXPECT_EQ(mirrored.calls,
              (std::vector<std::string>{"midiNote 1 3 60 100", "midiNote 0 3 60 0"}));
}

// A panel request from another thread (the MIDI input thread's keys) waits for the frame
// update of the main thread, which carries it out once.
TEST_F(MidiDispatch, PanelRequestsWaitForTheFrame) {
    app->gui.applyUpdate();
    std::thread input([&] { app->gui.updateInstruments(melody); });
    input.join();
    EXPECT_TRUE(app->gui.applyUpdate());
    EXPECT_FALSE(app->gui.applyUpdate());
}

TEST_F(MidiDispatch, ControlChainMirrorsThenClaimsInOrder) {
    app->gui.applyUpdate();
    EXPECT_EQ(send(cc(30, 127, -1)), "");
    EXPECT_TRUE(Conditions::isActive(0));
    EXPECT_TRUE(mirrored.calls.empty());
    // The rules ask for no panel refresh; the tick controller does, for the next frame.
    EXPECT_FALSE(app->gui.applyUpdate());
    send(cc(7, 10, -1));
    EXPECT_TRUE(app->gui.applyUpdate());
    EXPECT_FALSE(app->gui.applyUpdate());
    send(cc(30, 0));
    EXPECT_FALSE(Conditions::isActive(0));
    EXPECT_EQ(mirrored.calls, (std::vector<std::string>{"midiControl 30 0"}));
    // Nobody claims controller 99: it goes through to the melody's output and is printed.
    EXPECT_EQ(send(cc(99, 5, 2)), "CC through ch=1 port=2 control=99 value=5 status=176\n");
    EXPECT_EQ(send(midiMessage(MIDI_PITCH_BEND, 4, 0, 0, 1)),
              "MIDI ch=4 port=1 control=0 value=0 status=224\n");
    // "ampl" reports the volume as value 8 of the melody, to the peers only from a local port.
    send(cc(70, 127, 0));
    send(cc(70, 50, -1));
    char line[64];
    std::snprintf(line, sizeof line, "value 8 195.58 %i", melody->id);
    EXPECT_EQ(mirrored.calls.back(), line);
    std::snprintf(line, sizeof line, "value 8 0 %i", melody->id);
    EXPECT_EQ(recorded.peers.calls.back(), line);
}

TEST_F(MidiDispatch, EnvelopeEditModeTakesTheBpmController) {
    app->bpm = 60;
    app->envelope.editMode = true;
    send(cc(8, 100));
    EXPECT_EQ(app->bpm, 60);
    EXPECT_EQ(app->envelope.levels[5], 100);
}

TEST_F(MidiDispatch, WhileLoadingMessagesBecomeQueuedCommands) {
    app->loading = true;
    send(cc(7, 64));
    send(midiMessage(MIDI_NOTE_ON, 1, 60, 100, 0));
    send(midiMessage(MIDI_NOTE_ON, 1, 60, 0, 0));
    send(midiMessage(MIDI_PROGRAM_CHANGE, 1, 0, 3, 0));
    app->loading = false;
    EXPECT_EQ(queued(), (std::vector<std::string>{" M 7 64", " N 1 144 60 100", " N 1 128 60 0"}));
    EXPECT_TRUE(recorded.peers.calls.empty());
}

// Live input that comes after a load waits behind what was queued during it, until the frame
// update has run that; input from the program itself (peers, command file) never waits.
TEST_F(MidiDispatch, LiveInputWaitsBehindWhatWasQueuedWhileLoading) {
    auto controls = [&] {
        std::vector<int> values;
        for (const std::string& call : recorded.peers.calls)
            values.push_back(std::stoi(call.substr(call.rfind(' ') + 1)));
        return values;
    };
    app->loading = true;
    send(cc(7, 64));
    app->loading = false;
    send(cc(7, 65));
    send(cc(7, 66, -1));
    EXPECT_EQ(controls(), std::vector<int>{66});
    CaptureStdout();
    app->update();
    GetCapturedStdout();
    EXPECT_EQ(controls(), (std::vector<int>{66, 64, 65}));
    send(cc(7, 67));
    EXPECT_EQ(controls(), (std::vector<int>{66, 64, 65, 67}));
    EXPECT_TRUE(queued().empty());
}

TEST_F(MidiDispatch, ControlsClaimNothingWithoutControllerOrTarget) {
    std::atomic<int> target{5};
    MidiControl unbound;
    unbound.target = &target;
    EXPECT_FALSE(unbound.handle(cc(-1, 100)));
    MidiControl noTarget;
    noTarget.cc = 3;
    EXPECT_FALSE(noTarget.handle(cc(3, 100)));
    EXPECT_EQ(target, 5);
}

TEST_F(MidiDispatch, ValidateRaisesToMinThenLowersToMax) {
    const struct {
        int min, max, v, expected;
    } cases[] = {
        {0, 127, -5, 0},   {0, 127, 200, 127}, {20, 250, 100, 100},
        {20, 250, 20, 20}, {50, 10, 30, 10}, // a range upside down ends at max
    };
    for (const auto& c : cases) {
        MidiControl control;
        control.min = c.min;
        control.max = c.max;
        int v = c.v;
        control.validate(v);
        EXPECT_EQ(v, c.expected) << c.min << ".." << c.max << " " << c.v;
    }
}
} // namespace
