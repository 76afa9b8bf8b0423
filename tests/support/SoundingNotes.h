#pragma once

#include "support/JackTestPort.h"
#include "support/ReceivedOsc.h"

#include <map>
#include <utility>
#include <vector>

bool isMidiNoteOn(const MidiBytes& m);
// A note-off, or a note-on of velocity 0.
bool isMidiNoteOff(const MidiBytes& m);

// Notes still sounding once every message is in, per voice: a note-on counts one up, a
// note-off one down (a note-off for a note that never started counts nothing). A MIDI voice is
// a channel (0..15) and a pitch; an OSC voice a melody id and a channel number, as
// "/te/note/off" names no pitch.
std::map<std::pair<int, int>, int> soundingMidi(const std::vector<MidiBytes>& messages);
std::map<std::pair<int, int>, int> soundingOsc(const std::vector<ReceivedOsc>& messages);
