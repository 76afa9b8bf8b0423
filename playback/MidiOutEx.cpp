#include "MidiOutEx.h"

#include <iostream>

void MidiOutEx::sendNoteOn(int channel, int note, int velocity) {
    Poco::Mutex::ScopedLock lock(mutex);
    ofxMidiOut::sendNoteOn(channel, note, velocity);
}

void MidiOutEx::sendNoteOff(int channel, int note, int velocity) {
    Poco::Mutex::ScopedLock lock(mutex);
    ofxMidiOut::sendNoteOff(channel, note, velocity);
}

void MidiOutEx::sendControlChange(int channel, int control, int value) {
    Poco::Mutex::ScopedLock lock(mutex);
    ofxMidiOut::sendControlChange(channel, control, value);
}

void MidiOutEx::sendProgramChange(int channel, int program) {
    // Printed outside the port's lock: the scheduler sends notes under it.
    std::cout << " " << program << std::flush;
    Poco::Mutex::ScopedLock lock(mutex);
    ofxMidiOut::sendProgramChange(channel, program);
}

void MidiOutEx::sendPitchBend(int channel, int value) {
    Poco::Mutex::ScopedLock lock(mutex);
    ofxMidiOut::sendPitchBend(channel, value);
}
