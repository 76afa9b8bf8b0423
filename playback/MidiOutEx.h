#pragma once

#include "platform/ofxMidiOut.h"

#include <Poco/Mutex.h>

#include <cstdint>
#include <string>

// One MIDI output port of the router, with the lock that serialises its messages.
//
// Threads: the sends may be called from any thread; each takes `mutex` (recursive), always
// the innermost lock. Opening and the port queries run on the main thread at start-up,
// before anyone sends.
class MidiOutEx : private ofxMidiOut {
public:
    explicit MidiOutEx(const std::string& clientName) : ofxMidiOut(clientName) {}
    ~MidiOutEx() override = default;

    using ofxMidiOut::getName;
    using ofxMidiOut::getPortList;
    using ofxMidiOut::isOpen;
    using ofxMidiOut::listPorts;
    using ofxMidiOut::openPort;

    void sendNoteOn(int channel, int note, int velocity);
    void sendNoteOff(int channel, int note, int velocity);
    void sendControlChange(int channel, int control, int value);
    // Also writes a blank and the program number to standard output, with no line end.
    void sendProgramChange(int channel, int program);
    // value 0..16383, 8192 = no bend. A channel left bent is remembered for centreBends.
    void sendPitchBend(int channel, int value);
    // Sends the centre (8192) to every channel whose last bend was off it, so that a synth
    // plays on in tune after the program.
    void centreBends();

    Poco::Mutex mutex;

private:
    // Bit c - 1 is set while channel c's last bend is off the centre. Guarded by mutex.
    uint16_t bentChannels = 0;
};
