#include "engine/MidiInstruments.h"
#include "platform/ofxMidiOut.h"
#include "playback/MidiOut.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The lines of text that speak of a server or of JACK, whatever their case.
std::vector<std::string> serverLines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("server") != std::string::npos || lower.find("jack") != std::string::npos)
            found.push_back(line);
    }
    return found;
}

// With no MIDI system at all (no ALSA sequencer, no JACK server) there are no ports: the
// configured device is reported missing, the program may go on, and sends do nothing. The
// missing server is said in the program's one line, without libjack's own lines.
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
    EXPECT_EQ(serverLines(r.output),
              std::vector<std::string>{"MIDI: no JACK server is running; going on without MIDI"})
        << r.output;
}
} // namespace
