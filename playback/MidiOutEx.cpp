/*
 * Wraps each ofxMidiOut send in the port's mutex, so messages from several threads reach the port
 * one whole message at a time. Pitch bends are also recorded per channel in bentChannels, which
 * centreBends reads and clears under the same lock.
 */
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

namespace {
constexpr int bendCentre = 8192;
} // namespace

void MidiOutEx::sendPitchBend(int channel, int value) {
    Poco::Mutex::ScopedLock lock(mutex);
    ofxMidiOut::sendPitchBend(channel, value);
    // The bend is sent for any channel, but only channels 1..16 are recorded: channel 3 bent to
    // 9000 sets bit 0x0004, and a later 8192 clears it.
    if (channel < 1 || channel > 16)
        return;
    uint16_t bit = static_cast<uint16_t>(1u << (channel - 1));
    bentChannels = value == bendCentre ? bentChannels & ~bit : bentChannels | bit;
}

void MidiOutEx::centreBends() {
    Poco::Mutex::ScopedLock lock(mutex);
    for (int channel = 1; channel <= 16; ++channel)
        if (bentChannels & (1u << (channel - 1)))
            ofxMidiOut::sendPitchBend(channel, bendCentre);
    // Cleared under the same lock as the sends, so a bend made by another thread cannot slip
    // between the loop and the reset.
    bentChannels = 0;
}
