#pragma once

#include <array>
#include <atomic>
#include <string>

class MidiOutEx;

// The General MIDI programs of each MIDI output port's sixteen channels, and the names of
// programs and drum sounds.
//
// Threads: assignChannels runs on the main thread at start-up, before the timing threads and the
// MIDI input; afterwards the table is only read, and getName and getProgram may run on any
// thread. m_Effect is atomic: MidiOut::init sets it at start-up (main thread), the '<' and '>'
// keys step it through stepEffect on the main thread (without appLock) and on the MIDI input
// thread (keys of the MIDI key mapper, under appLock), and Melody::toggleEffect reads it.
class MidiInstruments {
public:
    static const int maxPorts = 8;

    // Number of ports with an entry in the table (the highest port assigned, plus 1); 0 when
    // no MIDI output is open.
    static int m_InstrNum;
    // Program of port p and channel c (1..16) at entry p * 16 + c - 1; -1 for none.
    static std::array<int, maxPorts * 16> m_Instrs;
    // Controller number of a melody's effect switch, 0..127 once set.
    static std::atomic<int> m_Effect;

    // Fills the sixteen entries of port 0..7 from a comma-separated program list (empty items
    // dropped, items trimmed, text that is no number reads as 0), sends a program change for
    // every listed channel on out and ends the console line those changes printed. Channels
    // beyond the list get -1. Any other port is reported and ignored.
    static void assignChannels(int port, MidiOutEx& out, std::string& programs);

    // Moves m_Effect by step, not below 0 going down nor above 127 going up, as one change
    // whichever threads step it at once.
    static void stepEffect(int step);

    // Display name of a port's channel: "{OSC}" for channel 0, the General MIDI name of its
    // program (1 = "Acoustic Grand Piano"), or empty. With drums, channel is a drum note: its
    // percussion name for notes 35..81, else "{DRUMS}". The port wraps around the opened
    // ports.
    static std::string getName(int port, int channel, bool drums);

    // Program of a channel number (port * 256 + channel 1..16); -1 when none, or when the
    // port is not 0..7 or the channel not 1..16.
    static int getProgram(int channelNumber);
};
