#pragma once

#include <RtMidi.h>

// The MIDI system every port of the program uses: the ALSA sequencer when the machine has
// one, else JACK.
RtMidi::Api ofxMidiSystemApi();
