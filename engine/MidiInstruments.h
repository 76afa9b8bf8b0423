#pragma once

#include <string>

class MidiOutEx;

// The General MIDI program table of the MIDI output ports. For now it only counts the ports
// that have been given a program list, which is what routing needs.
class MidiInstruments {
public:
    // Ports with an entry: the highest port given to assignChannels, plus 1; 0 = no MIDI output.
    static inline int m_InstrNum = 0;
    // Controller number of a melody's effect switch.
    static inline int m_Effect = 1;

    static void assignChannels(int port, MidiOutEx&, std::string&) {
        if (m_InstrNum <= port)
            m_InstrNum = port + 1;
    }
};
