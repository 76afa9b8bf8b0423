#pragma once

#include "platform/ofVec3f.h"

class MidiOut;
class OscSender;

// Where a note played through from MIDI input goes, passed by value; a null output is not
// used.
struct ThroughRoute {
    MidiOut* midiOut = nullptr;
    OscSender* osc = nullptr;
    int id = 0;      // melody id of the OSC note
    int channel = 0; // channel number of the MIDI and the OSC note: MIDI port * 256 + MIDI channel
    ofVec3f at;      // the melody's centre, in picture pixels, sent with the OSC note-on
};
