#pragma once

#include "platform/ofxMidiMessage.h"

// A message as an input port delivers it: a and b are the controller and value of a control
// change, else the pitch and velocity.
inline ofxMidiMessage midiMessage(MidiStatus status, int channel, int a, int b, int port) {
    ofxMidiMessage m;
    m.status = status;
    m.channel = channel;
    if (status == MIDI_CONTROL_CHANGE) {
        m.control = a;
        m.value = b;
    } else {
        m.pitch = a;
        m.velocity = b;
    }
    m.portNum = port;
    return m;
}
