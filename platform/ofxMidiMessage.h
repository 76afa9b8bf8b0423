#pragma once

#include <string>
#include <vector>

enum MidiStatus {
    MIDI_UNKNOWN = 0x00,
    MIDI_NOTE_OFF = 0x80,
    MIDI_NOTE_ON = 0x90,
    MIDI_CONTROL_CHANGE = 0xB0,
    MIDI_PROGRAM_CHANGE = 0xC0,
    MIDI_PITCH_BEND = 0xE0,
};

// One MIDI message as the program sees it; channels count 1..16.
class ofxMidiMessage {
public:
    MidiStatus status = MIDI_UNKNOWN;
    int channel = 0;
    int pitch = 0;
    int velocity = 0;
    int control = 0;
    int value = 0;
    double deltatime = 0;
    // Index of the input port it came from; -1 when it came from no local port.
    int portNum = -1;
    std::string portName;
    std::vector<unsigned char> bytes;
};
