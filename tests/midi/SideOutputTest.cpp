/*
 * Tests how a Melody sends to its side outputs: incoming MIDI passed through by destination with
 * its velocity offset, envelope values sent on OSC and to MIDI controller groups, and picture
 * values sent on OSC alone. The fixture wires a MidiOut to a JACK test port and an OscSender to a
 * local UDP receiver. Each read sends an end marker through the same output and collects
 * everything before it, so every check sees only what was sent since the previous read.
 */
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "playback/MidiOut.h"
#include "playback/OscSender.h"
#include "support/JackTestPort.h"
#include "support/OscTestReceiver.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Sent last on the router port, so everything sent before it has arrived once it has.
const MidiBytes sentinel = {0xBF, 119, 119};

// Compared as address and numbers; operator<< lets gtest print a mismatch readably.
struct Osc {
    std::string address;
    std::vector<double> numbers;
    bool operator==(const Osc& o) const { return address == o.address && numbers == o.numbers; }
};

std::ostream& operator<<(std::ostream& out, const Osc& m) {
    out << m.address;
    for (double n : m.numbers)
        out << " " << n;
    return out;
}

// A melody (id 5, centre 40, 30 of a 200 x 100 picture, MIDI channel 3 of port 0) whose MIDI
// output is a JACK port of the test, with controller groups velocity 20, note 21, envelope 22
// and track 23, and whose OSC output is a UDP socket of the test.
class SideOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessStatics();
        // The router's console is an empty string stream owned by the fixture.
        midiOut.console = &answers;
        settings.parse("midiout=" + port.name() +
                       "\nmidioutvelo=20\nmidioutnote=21\nmidioutenve=22\nmidiouttrack=23\n"
                       "oscHosts=127.0.0.1:" +
                       std::to_string(receiver.port()) + "\n");
        // Init printout is captured so it stays out of the test log.
        testing::internal::CaptureStdout();
        midiOut.init(settings);
        osc.init(settings);
        testing::internal::GetCapturedStdout();
        melody.center = ofVec3f(40, 30);
        melody.width = 200;
        melody.height = 100;
        // Instrument 3 is MIDI channel 3, so messages go out with status nibble 2 (0x92, 0xB2).
        melody.instrument = 3;
        melody.midiOut = &midiOut;
        melody.osc = &osc;
    }

    // What arrived on MIDI since the last call.
    std::vector<MidiBytes> midiReceived() {
        MidiOut::midis[0]->sendControlChange(16, 119, 119);
        return port.receiveUntil(sentinel);
    }

    // What arrived on OSC since the last call.
    std::vector<Osc> oscReceived() {
        // The marker goes through the melody's own sender, so it arrives after anything sent
        // earlier; it is dropped from the result.
        ofxOscMessage end;
        end.setAddress("/end");
        end.addIntArg(0);
        osc.sendMessage(end);
        std::vector<Osc> got;
        for (const ReceivedOsc& m : receiver.receiveUntil("/end"))
            if (m.address != "/end")
                got.push_back({m.address, m.numbers});
        return got;
    }

    JackTestPort port{"side"};
    OscTestReceiver receiver;
    std::istringstream answers;
    ofxIniSettings settings;
    MidiOut midiOut;
    OscSender osc;
    Melody melody{5};
};

struct ThroughCase {
    const char* name;
    int dest, channel;
    MidiStatus status;
    int data1, data2, veloOffset;
    std::vector<Osc> osc;
    std::vector<MidiBytes> midi;
};

// Velocity plus offset is clamped to 0..127 without overflow. 120+20 gives 127, and 100 with
// INT_MAX still gives 127. 127 with INT_MIN gives 0, and 10-20 gives 0. Channel 0 sends OSC alone.
// The offset is left out of note-offs and control changes. A note-on of velocity 0 becomes
// "/te/note/off" on OSC while MIDI forwards it unchanged. OSC note-ons carry the id, the channel,
// the centre in pixels, the pitch, the velocity and 0.5.
TEST_F(SideOutputs, MidiThroughByDestination) {
    const ThroughCase cases[] = {
        {"note on to MIDI: the volume applied within 127, no OSC",
         Melody::DEST_MIDI,
         3,
         MIDI_NOTE_ON,
         60,
         120,
         20,
         {},
         {{0x92, 60, 127}}},
        {"note on with the largest volume: still 127",
         Melody::DEST_MIDI_OSC,
         3,
         MIDI_NOTE_ON,
         60,
         100,
         INT_MAX,
         {{"/te/note/on", {5, 3, 40, 30, 60, 127, 0.5}}},
         {{0x92, 60, 127}}},
        {"note on with the smallest volume: 0",
         Melody::DEST_MIDI,
         3,
         MIDI_NOTE_ON,
         60,
         127,
         INT_MIN,
         {},
         {{0x92, 60, 0}}},
        {"note on to OSC: the centre in pixels",
         Melody::DEST_OSC,
         3,
         MIDI_NOTE_ON,
         60,
         100,
         -10,
         {{"/te/note/on", {5, 3, 40, 30, 60, 90, 0.5}}},
         {}},
        {"note on to MIDI+OSC: both",
         Melody::DEST_MIDI_OSC,
         3,
         MIDI_NOTE_ON,
         61,
         10,
         -20,
         {{"/te/note/on", {5, 3, 40, 30, 61, 0, 0.5}}},
         {{0x92, 61, 0}}},
        {"channel 0: OSC alone whatever the destination",
         Melody::DEST_MIDI,
         0,
         MIDI_NOTE_ON,
         60,
         100,
         0,
         {{"/te/note/on", {5, 0, 40, 30, 60, 100, 0.5}}},
         {}},
        {"note off to MIDI+OSC: both",
         Melody::DEST_MIDI_OSC,
         3,
         MIDI_NOTE_OFF,
         60,
         64,
         0,
         {{"/te/note/off", {5, 3}}},
         {{0x82, 60, 64}}},
        {"note on without velocity is a note off",
         Melody::DEST_MIDI_OSC,
         3,
         MIDI_NOTE_ON,
         60,
         0,
         30,
         {{"/te/note/off", {5, 3}}},
         {{0x82, 60, 0}}},
        {"control change to MIDI",
         Melody::DEST_MIDI,
         3,
         MIDI_CONTROL_CHANGE,
         7,
         100,
         20,
         {},
         {{0xB2, 7, 100}}},
        {"control change to OSC is dropped",
         Melody::DEST_OSC,
         3,
         MIDI_CONTROL_CHANGE,
         7,
         100,
         0,
         {},
         {}},
        {"other messages: nothing", Melody::DEST_MIDI_OSC, 3, MIDI_PITCH_BEND, 0, 64, 0, {}, {}},
        {"serial: nothing", Melody::DEST_SERIAL, 3, MIDI_NOTE_ON, 60, 100, 0, {}, {}},
    };
    // Both outputs are read in each case, so nothing left over spills into the next one.
    for (const ThroughCase& c : cases) {
        melody.dest = c.dest;
        melody.veloOffset = c.veloOffset;
        melody.midiThrough(c.channel, c.status, c.data1, c.data2);
        EXPECT_EQ(oscReceived(), c.osc) << c.name;
        EXPECT_EQ(midiReceived(), c.midi) << c.name;
    }
}

struct AdsrCase {
    int type, value, dest;
    std::vector<MidiBytes> midi;
};

// Each sends "/te/adsr" (id, type, value); types 1 to 4 also their controller group, the
// value scaled to 0..127.
TEST_F(SideOutputs, EnvelopeControllers) {
    // Type 3 is scaled out of 100 and types 1, 2 and 4 out of 1000, then truncated and clamped.
    // Type 3 at 50 gives 50*127/100 = 63.5, so 63. Type 4 at 250 gives 31.75, so 31.
    const AdsrCase cases[] = {
        {3, 50, Melody::DEST_MIDI, {{0xB2, 20, 63}}},      // sustain level: velocity, 63.5
        {1, 500, Melody::DEST_MIDI, {{0xB2, 22, 63}}},     // attack: envelope, 63.5
        {2, 1000, Melody::DEST_MIDI, {{0xB2, 21, 127}}},   // decay: note
        {4, 250, Melody::DEST_MIDI_OSC, {{0xB2, 23, 31}}}, // release: track, 31.75
        {3, 1000, Melody::DEST_MIDI, {{0xB2, 20, 127}}},   // beyond its range: 127
        {1, -50, Melody::DEST_MIDI, {{0xB2, 22, 0}}},      // below: 0
        {5, 100, Melody::DEST_MIDI, {}},                   // fm
        {6, 100, Melody::DEST_MIDI, {}},                   // sense
        {3, 50, Melody::DEST_OSC, {}},                     // groups go to MIDI only
    };
    for (const AdsrCase& c : cases) {
        melody.dest = c.dest;
        melody.sendADSR(c.type, c.value);
        std::string name = std::to_string(c.type) + " " + std::to_string(c.value);
        // "/te/adsr" reaches OSC in every case, even when the destination is MIDI alone.
        EXPECT_EQ(oscReceived(),
                  (std::vector<Osc>{{"/te/adsr", {5, double(c.type), double(c.value)}}}))
            << name;
        EXPECT_EQ(midiReceived(), c.midi) << name;
    }
}

TEST_F(SideOutputs, PictureValuesGoToOscAlone) {
    melody.sendADSR(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(oscReceived(), (std::vector<Osc>{{"/te/adsr/all", {5, 1, 2, 3, 4, 5, 6}}}));
    EXPECT_TRUE(midiReceived().empty());
}

// A melody without an OSC sender sends nothing on OSC, but still its controllers.
TEST_F(SideOutputs, WithoutOscSender) {
    // With no OSC sender the MIDI side is unchanged: the controller for type 3 and the
    // passed-through note still go out.
    melody.osc = nullptr;
    melody.dest = Melody::DEST_MIDI_OSC;
    melody.sendADSR(3, 50);
    melody.sendADSR(1, 2, 3, 4, 5, 6);
    melody.midiThrough(3, MIDI_NOTE_ON, 60, 100);
    EXPECT_TRUE(oscReceived().empty());
    EXPECT_EQ(midiReceived(), (std::vector<MidiBytes>{{0xB2, 20, 63}, {0x92, 60, 100}}));
}
} // namespace
