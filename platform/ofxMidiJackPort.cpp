/*
 * Builds a port's record and its ring; the drop label reads this->other, because the parameter has
 * already been moved.
 */
#include "ofxMidiJackPort.h"

#include <utility>

ofxMidiJackPort::ofxMidiJackPort(bool input, std::string other)
    : input(input), other(std::move(other)), ring(ringBytes),
      drops((input ? "MIDI in " : "MIDI out ") + this->other + ": queue full, messages dropped: ") {
}
