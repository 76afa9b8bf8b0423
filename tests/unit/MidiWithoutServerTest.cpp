#include "engine/MidiInstruments.h"
#include "platform/ofxMidiOut.h"
#include "playback/MidiOut.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {
// With no MIDI system at all (no ALSA sequencer, no JACK server) there are no ports: the
// configured device is reported missing, the program may go on, and sends do nothing.
TEST(MidiWithoutServer, NoPortsIsNoCrash) {
    ChildResult r = runInChild(
        [] {
            setenv("JACK_DEFAULT_SERVER", "te-no-such-server", 1);
            ofxMidiOut lone("lone");
            if (!lone.getPortList().empty() || lone.openPort(0))
                endChild(10);
            lone.sendNoteOn(1, 60, 100);

            ofxIniSettings settings;
            settings.parse("midiout=synth\n");
            std::istringstream answers("y\n");
            MidiOut midiOut;
            midiOut.console = &answers;
            midiOut.init(settings);
            midiOut.sendNoteOn(1, 60, 100);
            midiOut.stopAllNotes();
            std::cout << "\nports " << MidiOut::num << " " << MidiInstruments::m_InstrNum
                      << std::endl;
        },
        30000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Invalid MIDI configuration: synth not found\nContinue? (y/n) "),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("\nports 0 0\n"), std::string::npos) << r.output;
}
} // namespace
