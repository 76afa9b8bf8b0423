#pragma once

#include "ofxMidiMessage.h"

// Receives the messages of the MIDI input ports it is added to.
class ofxMidiListener {
public:
    virtual ~ofxMidiListener() = default;
    virtual void newMidiMessage(ofxMidiMessage& message) = 0;
};
