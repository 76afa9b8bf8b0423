#pragma once

#include <iostream>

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
class MidiOut {};
