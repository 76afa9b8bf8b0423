#pragma once

#include "platform/ofxIniSettings.h"

#include <string>

// A MIDI controller bound to one value of the application.
class MidiControl {
public:
    // Takes the name and the target; the controller keys are read once MIDI input is supported.
    void init(ofxIniSettings& /*settings*/, const std::string& controlName, int* value) {
        name = controlName;
        target = value;
    }

    std::string name;
    int controller = -1;
    int* target = nullptr;
};
