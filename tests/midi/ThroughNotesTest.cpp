#include "support/ChildProcess.h"
#include "support/DisplayForPrograms.h"
#include "support/JackTestPort.h"
#include "support/JackTestSender.h"
#include "support/MonitoredJackServer.h"
#include "support/OscDatagram.h"
#include "support/OscTestReceiver.h"
#include "support/SoundingNotes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Notes played through the real program from a JACK port of the test into its MIDI input (or
// from "/te/midi/note"), to a JACK port of the test and an OSC receiver: a note-off goes where
// its note-on went, whatever melody is selected by then, and however the program ends, every
// note still held at the input has ended on MIDI (on its channel) and on OSC.
namespace {
using Clock = std::chrono::steady_clock;

constexpr int oscNoteId = 0, oscNoteChannel = 1, oscNotePitch = 4;

// What the program sent to the test's OSC receiver and MIDI port (none with midiout=none), in
// the order each arrived.
class Heard {
public:
    Heard(OscTestReceiver& receiver, JackTestPort* port) : receiver(receiver), port(port) {}

    // Takes what arrives until found holds, at most timeoutMs; whether it held.
    bool waitFor(const std::function<bool()>& found, int timeoutMs = 15000) {
        for (auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
             Clock::now() < until;) {
            if (found())
                return true;
            take(50);
        }
        return found();
    }
    // Takes what arrives until nothing more has come for quietMs.
    void drain(int quietMs = 500) {
        size_t before;
        do {
            before = osc.size() + midi.size();
            take(quietMs);
        } while (osc.size() + midi.size() != before);
    }
    // The melody id of the first "/te/note/on" of that channel number and pitch; -1 for none.
    int oscNoteOn(int channel, int pitch) const {
        for (const ReceivedOsc& m : osc)
            if (m.address == "/te/note/on" && m.numbers.size() > oscNotePitch &&
                m.numbers[oscNoteChannel] == channel && m.numbers[oscNotePitch] == pitch)
                return static_cast<int>(m.numbers[oscNoteId]);
        return -1;
    }
    bool midiHas(const MidiBytes& message) const {
        return std::find(midi.begin(), midi.end(), message) != midi.end();
    }

    std::vector<ReceivedOsc> osc;
    std::vector<MidiBytes> midi;

private:
    void take(int waitMs) {
        ReceivedOsc message;
        if (receiver.receive(message, waitMs))
            osc.push_back(message);
        while (receiver.receive(message, 0))
            osc.push_back(message);
        if (port) {
            std::vector<MidiBytes> part = port->received();
            midi.insert(midi.end(), part.begin(), part.end());
        }
    }

    OscTestReceiver& receiver;
    JackTestPort* port;
};

// Plays short notes of pitch (playShort: a note-on and its note-off) until one comes out on OSC
// on the channel number (so the program listens and the command file has set its melodies up);
// the melody id it came out for, -1 when none did within 30 s.
int playUntilHeard(const std::function<void(unsigned char pitch)>& playShort, Heard& heard,
                   int channel, int pitch) {
    int id = -1;
    for (auto until = Clock::now() + std::chrono::seconds(30); id < 0 && Clock::now() < until;) {
        playShort(static_cast<unsigned char>(pitch));
        heard.waitFor([&] { return (id = heard.oscNoteOn(channel, pitch)) >= 0; }, 200);
    }
    return id;
}

// The same, played at the JACK input.
int playUntilHeard(JackTestSender& keys, Heard& heard, int channel, int pitch) {
    auto playShort = [&keys](unsigned char p) {
        keys.send({0x90, p, 100});
        keys.send({0x80, p, 0});
    };
    return playUntilHeard(playShort, heard, channel, pitch);
}

// The notes still sounding on both outputs, one line each; empty when none sounds.
std::string stillSounding(const std::vector<ReceivedOsc>& osc, const std::vector<MidiBytes>& midi) {
    std::string left;
    for (const auto& [voice, count] : soundingMidi(midi))
        if (count != 0)
            left += "MIDI channel " + std::to_string(voice.first + 1) + " note " +
                    std::to_string(voice.second) + "\n";
    for (const auto& [voice, count] : soundingOsc(osc))
        if (count != 0)
            left += "OSC melody " + std::to_string(voice.first) + " channel " +
                    std::to_string(voice.second) + "\n";
    return left;
}

// The melody selected first goes to channel 3 on dest (both outputs, or OSC alone); the next
// one, to channel 5 on both; the first is selected again.
void writeStartFile(const std::string& folder, const std::string& dest) {
    std::ofstream(folder + "/start.txt") << "0 A 10 -1=" << dest << "\n0 V 16 -1 3\n0 K 359\n"
                                         << "0 A 10 -1=MIDI+OSC\n0 V 16 -1 5\n0 K 357\n";
}

constexpr int keyUp = 357, keyDown = 359;

struct Ending {
    const char* name;
    int signal;       // 0: the display server is taken away instead
    int status;       // the status the program ends with
    const char* said; // a line it prints on the way out, besides "bye"
    bool midi;        // MIDI output to the test's port; else midiout=none and OSC alone
};

TEST(ThroughNotes, EveryWayOutEndsTheNotesHeldAtTheInput) {
    const Ending endings[] = {
        {"SIGTERM", SIGTERM, 0, "", true},
        {"SIGINT", SIGINT, 0, "", true},
        {"SIGHUP", SIGHUP, 128 + SIGHUP, "", true},
        {"display server ended", 0, 1, "display connection lost\n", true},
        {"midiout=none, OSC alone, SIGTERM", SIGTERM, 0, "", false},
    };
    int row = 0;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        DisplayForPrograms display(!ending.signal);
        ASSERT_TRUE(display.ready()) << "Xvfb did not start";
        OscTestReceiver receiver;
        JackTestSender keys("held" + std::to_string(row));
        std::unique_ptr<JackTestPort> out;
        if (ending.midi)
            out = std::make_unique<JackTestPort>("through" + std::to_string(row));
        ++row;
        std::string folder = makeTempFolder(
            "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
            "\nmidiout=" + (out ? out->name() : "none") + "\nmidiin=" + keys.name() +
            "\nplay=start.txt\n");
        writeShapesPicture(folder + "/shapes.png");
        writeStartFile(folder, ending.midi ? "MIDI+OSC" : "OSC");
        Heard heard(receiver, out.get());
        int id = -1;
        bool held = false;
        ChildResult r = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
            id = playUntilHeard(keys, heard, 3, 30);
            // Two notes held, from two input channels.
            keys.send({0x90, 40, 100});
            keys.send({0x91, 41, 90});
            held = heard.waitFor([&] {
                return heard.oscNoteOn(3, 40) >= 0 && heard.oscNoteOn(3, 41) >= 0 &&
                       (!out || (heard.midiHas({0x92, 40, 100}) && heard.midiHas({0x92, 41, 90})));
            });
            if (ending.signal)
                kill(pid, ending.signal);
            else
                display.takeAway();
        });
        heard.drain();

        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, ending.status) << r.output;
        size_t said = r.output.find(ending.said);
        EXPECT_NE(said, std::string::npos) << r.output;
        EXPECT_NE(r.output.find("bye\n", said), std::string::npos) << r.output;
        ASSERT_GE(id, 0) << r.output;
        ASSERT_TRUE(held) << r.output;
        for (unsigned char pitch : {40, 41})
            EXPECT_EQ(!out || heard.midiHas({0x82, pitch, 0}), true)
                << "note-off of " << int(pitch);
        EXPECT_EQ(stillSounding(heard.osc, heard.midi), "") << r.output;
    }
}

struct SelectionChange {
    const char* name;
    // The OSC command that selects another melody, given the id of the next one.
    std::function<ofxOscMessage(int next)> command;
    // Whether the change has come about before the note-off.
    std::function<bool(JackTestSender& keys, Heard& heard, int next)> done;
    MidiBytes noteOff;
};

ofxOscMessage intCommand(const std::string& address, std::vector<int> values) {
    ofxOscMessage m;
    m.setAddress(address);
    for (int value : values)
        m.addIntArg(value);
    return m;
}

ofxOscMessage keyCommand(int key) {
    return intCommand("/te/key", {key});
}

TEST(ThroughNotes, NoteOffGoesWhereItsNoteOnWentWhateverIsSelected) {
    // The next melody is selected: through notes go to its channel 5.
    auto nextSelected = [](JackTestSender& keys, Heard& heard, int next) {
        return playUntilHeard(keys, heard, 5, 33) == next;
    };
    // The bundled picture beside the program is in: its melodies have no channel yet.
    auto pictureIn = [](JackTestSender&, Heard& heard, int) {
        return heard.waitFor([&] {
            return std::any_of(heard.osc.begin(), heard.osc.end(), [](const ReceivedOsc& m) {
                return m.address == "/te/start" &&
                       m.texts == std::vector<std::string>{"image1.jpg"};
            });
        });
    };
    const SelectionChange changes[] = {
        {"/te/select, then a note-off",
         [](int id) { return intCommand("/te/select", {id}); },
         nextSelected,
         {0x80, 50, 0}},
        {"Down, then a note-on of velocity 0",
         [](int) { return keyCommand(keyDown); },
         nextSelected,
         {0x90, 50, 0}},
        {"a picture loaded, then a note-off",
         [](int) { return oscText("/te/image", "image1.jpg"); },
         pictureIn,
         {0x80, 50, 0}},
    };
    int row = 0;
    for (const SelectionChange& change : changes) {
        SCOPED_TRACE(change.name);
        OscTestReceiver receiver;
        JackTestSender keys("select" + std::to_string(row));
        JackTestPort out("selected" + std::to_string(row));
        ++row;
        int listen = freeUdpPort();
        std::string folder = makeTempFolder(
            "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
            "\noscListen=" + std::to_string(listen) + "\nmidiout=" + out.name() +
            "\nmidiin=" + keys.name() + "\nplay=start.txt\n");
        writeShapesPicture(folder + "/shapes.png");
        writeStartFile(folder, "MIDI+OSC");
        auto command = [&](const ofxOscMessage& m) { receiver.send(oscDatagram(m), listen); };
        Heard heard(receiver, &out);
        int first = -1, next = -1, firstAgain = -1;
        bool held = false, changed = false, ended = false;
        std::vector<ReceivedOsc> oscBefore;
        std::vector<MidiBytes> midiBefore;
        ChildResult r = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
            first = playUntilHeard(keys, heard, 3, 30);
            command(keyCommand(keyDown));
            next = playUntilHeard(keys, heard, 5, 31);
            command(keyCommand(keyUp));
            firstAgain = playUntilHeard(keys, heard, 3, 32);
            keys.send({0x90, 50, 100});
            held = heard.waitFor([&] {
                return heard.oscNoteOn(3, 50) >= 0 && heard.midiHas({0x92, 50, 100});
            });
            command(change.command(next));
            changed = change.done(keys, heard, next);
            keys.send(change.noteOff);
            ended = heard.waitFor([&] {
                return std::any_of(heard.midi.begin(), heard.midi.end(), [](const MidiBytes& m) {
                    return isMidiNoteOff(m) && m[1] == 50;
                });
            });
            heard.drain(300);
            // What was heard before the exit, which ends any note still held.
            oscBefore = heard.osc;
            midiBefore = heard.midi;
            kill(pid, SIGTERM);
        });
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        ASSERT_GE(first, 0) << r.output;
        ASSERT_GE(next, 0) << r.output;
        ASSERT_NE(first, next);
        ASSERT_EQ(firstAgain, first) << r.output;
        ASSERT_TRUE(held) << r.output;
        ASSERT_TRUE(changed) << "another melody is selected at the note-off\n" << r.output;
        ASSERT_TRUE(ended) << r.output;
        std::vector<MidiBytes> pitchOffs;
        std::copy_if(midiBefore.begin(), midiBefore.end(), std::back_inserter(pitchOffs),
                     [](const MidiBytes& m) { return isMidiNoteOff(m) && m[1] == 50; });
        EXPECT_EQ(pitchOffs, (std::vector<MidiBytes>{{0x82, 50, 0}})) << "MIDI: on its channel";
        EXPECT_EQ(stillSounding(oscBefore, midiBefore), "") << r.output;
    }
}

// The JACK server is killed under the program while a note held at its OSC input
// ("/te/midi/note") sounds on MIDI and OSC: the program goes on without MIDI, and its closing
// still ends the note on OSC.
TEST(ThroughNotes, NoteHeldWhenTheJackServerIsKilledEndsOnOscAtTheClose) {
    std::string folder = makeTempFolder();
    MonitoredJackServer jack("te-test-through-gone", "te-through-heard", folder);
    ASSERT_TRUE(jack.ready()) << "jackd or its monitor did not start";
    OscTestReceiver receiver;
    int listen = freeUdpPort();
    std::ofstream(folder + "/config.ini")
        << "image=shapes.png\noscHosts=127.0.0.1:" << receiver.port() << "\noscListen=" << listen
        << "\nmidiout=" << jack.monitorPort() << "\nplay=start.txt\n";
    writeShapesPicture(folder + "/shapes.png");
    writeStartFile(folder, "MIDI+OSC");
    auto note = [&](bool on, unsigned char pitch) {
        receiver.send(oscDatagram(intCommand("/te/midi/note", {on, 1, pitch, on ? 100 : 0})),
                      listen);
    };
    Heard heard(receiver, nullptr);
    int id = -1, linesBefore = 0;
    bool held = false, onMidi = false;
    ChildResult r = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
        id = playUntilHeard(
            [&](unsigned char pitch) {
                note(true, pitch);
                note(false, pitch);
            },
            heard, 3, 30);
        linesBefore = jack.heard();
        note(true, 40);
        held = heard.waitFor([&] { return heard.oscNoteOn(3, 40) >= 0; });
        onMidi = heard.waitFor([&] { return jack.heard() > linesBefore; });
        jack.kill();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(pid, SIGTERM);
    });
    heard.drain();

    EXPECT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    size_t gone = r.output.find("MIDI: the JACK server has gone away");
    EXPECT_NE(gone, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("bye\n", gone), std::string::npos) << r.output;
    ASSERT_GE(id, 0) << r.output;
    ASSERT_TRUE(held) << r.output;
    EXPECT_TRUE(onMidi) << "the note went to MIDI too";
    EXPECT_EQ(stillSounding(heard.osc, {}), "") << r.output;
}
} // namespace
