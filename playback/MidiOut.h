#pragma once

#include <iostream>
#include <string>

// One MIDI output port with its own lock.
class MidiOutEx {
public:
    // Writes a blank and the program to standard output, with no line end (a port's program
    // list prints as one line). Sending on the port comes with the port itself.
    void sendProgramChange(int channel, int program) {
        (void)channel;
        std::cout << ' ' << program;
    }
};

// The MIDI output router.
class MidiOut {
public:
    // Label of a controller group of channel number c. No port is open here, so no label.
    std::string getControlName(int c, int group) {
        (void)c;
        (void)group;
        return "";
    }
};
