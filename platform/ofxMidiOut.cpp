/*
 * Implements one MIDI output over either RtMidi or the program's shared JACK client, and picks
 * between them by the system API on each call. The public senders check the channel and the data
 * bytes, pack them into a status byte and data bytes, and pass them to send. send routes the
 * message to the JACK port's queue when one is open, or else to RtMidi. The RtMidi client is made
 * once, on first need, by midi(). Its error callback writes into `failed`, which openPort clears
 * before the call it checks.
 */
#include "ofxMidiOut.h"

#include "ofxMidiApi.h"
#include "ofxMidiJack.h"

#include <RtMidi.h>

#include <algorithm>
#include <iostream>

namespace {
bool validChannel(int channel) {
    return channel >= 1 && channel <= 16;
}
bool validDataByte(int value) {
    return value >= 0 && value <= 127;
}
unsigned char clampDataByte(int value) {
    return static_cast<unsigned char>(std::clamp(value, 0, 127));
}

// The channel is counted from 1, so it is lowered to 0..15 and ORed into the low nibble; for
// example, a note-on on channel 10 gives 0x90 | 9 = 0x99.
unsigned char status(int kind, int channel) {
    return static_cast<unsigned char>(kind | (channel - 1));
}

// userData is the owning object's `failed` flag, and every message is printed whatever its type.
void reportOutputError(RtMidiError::Type type, const std::string& text, void* userData) {
    // Warnings (a missing JACK server, an empty port list) are not failures of the call.
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        *static_cast<bool*>(userData) = true;
    std::cout << "MIDI out: " << text << std::endl;
}
} // namespace

ofxMidiOut::ofxMidiOut(const std::string& clientName) : clientName(clientName) {}

ofxMidiOut::~ofxMidiOut() {
    closePort();
}

bool ofxMidiOut::onJack() {
    return ofxMidiSystemApi() == RtMidi::UNIX_JACK;
}

// Only one attempt is ever made: when construction throws, rtMidi stays empty and every later call
// gets null without retrying.
RtMidiOut* ofxMidiOut::midi() {
    if (!triedToConnect) {
        triedToConnect = true;
        try {
            rtMidi = std::make_unique<RtMidiOut>(ofxMidiSystemApi(), clientName);
            rtMidi->setErrorCallback(reportOutputError, &failed);
        } catch (const RtMidiError& e) {
            std::cout << "MIDI out: " << e.getMessage() << std::endl;
            rtMidi.reset();
        }
    }
    return rtMidi.get();
}

std::vector<std::string> ofxMidiOut::getPortList() {
    // The JACK list is kept so that openPort can count in the same list the caller saw, even if
    // ports change afterwards.
    if (onJack()) {
        listed = ofxMidiJack::shared().listPorts(true);
        hasListing = true;
        return listed;
    }
    std::vector<std::string> names;
    RtMidiOut* out = midi();
    if (!out)
        return names;
    try {
        unsigned int count = out->getPortCount();
        for (unsigned int i = 0; i < count; ++i)
            names.push_back(out->getPortName(i));
    } catch (const RtMidiError& e) {
        std::cout << "MIDI out: " << e.getMessage() << std::endl;
    }
    return names;
}

std::string ofxMidiOut::getPortName(int number) {
    std::vector<std::string> names = getPortList();
    // A number outside the list gives the empty string, and openPort treats that as failure.
    return number >= 0 && number < static_cast<int>(names.size()) ? names[number] : std::string();
}

void ofxMidiOut::listPorts() {
    std::vector<std::string> names = getPortList();
    std::cout << "MIDI output ports: " << names.size() << std::endl;
    for (size_t i = 0; i < names.size(); ++i)
        std::cout << "  " << i << ": " << names[i] << std::endl;
}

bool ofxMidiOut::openPort(int number) {
    closePort();
    if (onJack()) {
        // With no list made yet, one is made now, so the number counts in the current ports.
        if (!hasListing)
            getPortList();
        if (number < 0 || number >= static_cast<int>(listed.size()))
            return false;
        std::string name = listed[number];
        // openOutput returns null on failure, which leaves the object closed with an empty name.
        jackPort = ofxMidiJack::shared().openOutput(name);
        open = jackPort != nullptr;
        portName = open ? name : std::string();
        return open;
    }
    RtMidiOut* out = midi();
    std::string name = getPortName(number);
    if (!out || name.empty())
        return false;
    // The flag is cleared first, so that only errors reported during this open count; the callback
    // can set it without any exception being thrown.
    failed = false;
    try {
        out->openPort(static_cast<unsigned int>(number), clientName);
    } catch (const RtMidiError& e) {
        std::cout << "MIDI out: " << e.getMessage() << std::endl;
        failed = true;
    }
    // Either an error or a port that did not open undoes everything through closePort, which also
    // clears open and portName.
    if (failed || !out->isPortOpen()) {
        closePort();
        return false;
    }
    open = true;
    portName = name;
    return true;
}

void ofxMidiOut::closePort() {
    if (jackPort) {
        ofxMidiJack::shared().close(jackPort);
        jackPort = nullptr;
    }
    // The RtMidi client itself is kept, so a later open reuses it.
    if (rtMidi && rtMidi->isPortOpen()) {
        try {
            rtMidi->closePort();
        } catch (const RtMidiError& e) {
            std::cout << "MIDI out: " << e.getMessage() << std::endl;
        }
    }
    open = false;
    portName.clear();
}

// A closed port drops the message. On the non-JACK path, open implies that midi() returned a
// client, so rtMidi is not null here.
void ofxMidiOut::send(const unsigned char* bytes, size_t size) {
    if (!open)
        return;
    if (jackPort) {
        ofxMidiJack::send(jackPort, bytes, size);
        return;
    }
    try {
        rtMidi->sendMessage(bytes, size);
    } catch (const RtMidiError& e) {
        std::cout << "MIDI out: " << e.getMessage() << std::endl;
    }
}

void ofxMidiOut::sendNoteOn(int channel, int pitch, int velocity) {
    if (!validChannel(channel) || !validDataByte(pitch))
        return;
    // The pitch has already been checked to be within 0..127; the velocity is clamped instead of
    // rejected.
    unsigned char bytes[] = {status(0x90, channel), static_cast<unsigned char>(pitch),
                             clampDataByte(velocity)};
    send(bytes, sizeof bytes);
}

void ofxMidiOut::sendNoteOff(int channel, int pitch, int velocity) {
    if (!validChannel(channel) || !validDataByte(pitch))
        return;
    unsigned char bytes[] = {status(0x80, channel), static_cast<unsigned char>(pitch),
                             clampDataByte(velocity)};
    send(bytes, sizeof bytes);
}

void ofxMidiOut::sendControlChange(int channel, int control, int value) {
    if (!validChannel(channel) || !validDataByte(control))
        return;
    unsigned char bytes[] = {status(0xB0, channel), static_cast<unsigned char>(control),
                             clampDataByte(value)};
    send(bytes, sizeof bytes);
}

void ofxMidiOut::sendProgramChange(int channel, int program) {
    if (!validChannel(channel) || !validDataByte(program))
        return;
    unsigned char bytes[] = {status(0xC0, channel), static_cast<unsigned char>(program)};
    send(bytes, sizeof bytes);
}

void ofxMidiOut::sendPitchBend(int channel, int value) {
    if (!validChannel(channel))
        return;
    // The 14-bit value goes out as its low 7 bits, then its high 7 bits; for example, 8192 gives
    // 0x00, 0x40, and 16383 gives 0x7F, 0x7F.
    int bend = std::clamp(value, 0, 16383);
    unsigned char bytes[] = {status(0xE0, channel), static_cast<unsigned char>(bend & 0x7F),
                             static_cast<unsigned char>(bend >> 7)};
    send(bytes, sizeof bytes);
}
