#pragma once

#include "JackTestPort.h"

#include <cstdint>
#include <string>
#include <vector>

// The notes left sounding by the messages a port heard, taken in order as a synth plays them:
// a note-on (velocity above 0) starts a note of its channel and pitch, a note-off or a note-on
// of velocity 0 ends one of them (a pitch struck twice takes two), an all-notes-off
// (controller 123) ends every note of its channel.
int notesLeftOn(const std::vector<MidiBytes>& heard);
// The numbers said by the lines of text that begin with lead (lead, then a number), summed.
uint64_t countsSaid(const std::string& text, const std::string& lead);
