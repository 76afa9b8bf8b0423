#pragma once

#include "platform/ofxIniSettings.h"

class testApp;

// Controller buttons, knob and command maps of the MIDI inputs. Until MIDI input is
// supported it maps nothing.
class MidiKeyMapper {
public:
    void init(ofxIniSettings& /*settings*/, testApp* /*app*/) {}
};
