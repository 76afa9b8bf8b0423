#pragma once

#include <string>

// A MIDI controller bound to one value of the application.
class MidiControl {
public:
    std::string name;
    int controller = -1;
    int* target = nullptr;
};
