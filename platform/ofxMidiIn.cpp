/*
 * Opens one MIDI input port and hands each incoming message, parsed, to a single listener. Under
 * JACK the ports are listed and opened through the shared ofxMidiJack, and the take, release,
 * deliver and wake calls go straight to it. Otherwise an RtMidiIn is made on first need and
 * delivers through its own callback. Both paths end in received, which holds listenerMutex while
 * it fills the one reused delivered message and calls the listener, so listener, portNumber and
 * portName change only under that mutex.
 */
#include "ofxMidiIn.h"

#include "ofxMidiApi.h"
#include "ofxMidiJack.h"
#include "ofxMidiRing.h"

#include <RtMidi.h>

#include <iostream>
#include <pthread.h>

namespace {
void reportError(RtMidiError::Type, const std::string& text, void*) {
    std::cout << "MIDI in: " << text << std::endl;
}
} // namespace

ofxMidiIn::ofxMidiIn(const std::string& clientName) : clientName(clientName) {
    // Reserving room for the largest message up front lets parse copy the bytes into capacity that
    // is already there.
    delivered.bytes.reserve(ofxMidiRing::maxMessage);
}

ofxMidiIn::~ofxMidiIn() {
    closePort();
}

bool ofxMidiIn::onJack() {
    return ofxMidiSystemApi() == RtMidi::UNIX_JACK;
}

RtMidiIn* ofxMidiIn::midi() {
    // Creation is tried only once: after a failure, midi() keeps returning null and does not
    // retry.
    if (!triedToConnect) {
        triedToConnect = true;
        try {
            rtMidi = std::make_unique<RtMidiIn>(ofxMidiSystemApi(), clientName);
            rtMidi->setErrorCallback(reportError, nullptr);
        } catch (const RtMidiError& e) {
            std::cout << "MIDI in: " << e.getMessage() << std::endl;
            rtMidi.reset();
        }
    }
    return rtMidi.get();
}

std::vector<std::string> ofxMidiIn::getPortList() {
    if (onJack()) {
        // The JACK listing is kept so that openPort indexes the same names the caller last saw.
        listed = ofxMidiJack::shared().listPorts(false);
        hasListing = true;
        return listed;
    }
    std::vector<std::string> names;
    RtMidiIn* in = midi();
    if (!in)
        return names;
    try {
        unsigned int count = in->getPortCount();
        for (unsigned int i = 0; i < count; ++i)
            names.push_back(in->getPortName(i));
    } catch (const RtMidiError& e) {
        std::cout << "MIDI in: " << e.getMessage() << std::endl;
    }
    return names;
}

int ofxMidiIn::getNumPorts() {
    return static_cast<int>(getPortList().size());
}

std::string ofxMidiIn::getPortName(int number) {
    std::vector<std::string> names = getPortList();
    return number >= 0 && number < static_cast<int>(names.size()) ? names[number] : std::string();
}

bool ofxMidiIn::openPort(int number) {
    closePort();
    if (onJack()) {
        // The port number is an index into the last listing, which is fetched here only when none
        // has been taken yet.
        if (!hasListing)
            getPortList();
        if (number < 0 || number >= static_cast<int>(listed.size()))
            return false;
        std::string name = listed[number];
        {
            // Name and number are set before the port opens, so a message that arrives at once is
            // labelled correctly.
            std::lock_guard<std::mutex> guard(listenerMutex);
            portNumber = number;
            portName = name;
            // The deliveries copy the name into room that is there.
            delivered.portName.reserve(name.size());
        }
        jackPort = ofxMidiJack::shared().openInput(name, received, this);
        open = jackPort != nullptr;
        return open;
    }
    RtMidiIn* in = midi();
    std::string name = getPortName(number);
    if (!in || name.empty())
        return false;
    try {
        // The callback is set before opening, so every message goes to received from the first one
        // on.
        in->setCallback(received, this);
        in->openPort(static_cast<unsigned int>(number), clientName + " input");
    } catch (const RtMidiError& e) {
        std::cout << "MIDI in: " << e.getMessage() << std::endl;
        return false;
    }
    open = in->isPortOpen();
    std::lock_guard<std::mutex> guard(listenerMutex);
    portNumber = number;
    portName = name;
    return open;
}

void ofxMidiIn::closePort() {
    if (jackPort) {
        ofxMidiJack::shared().close(jackPort);
        jackPort = nullptr;
        open = false;
    }
    // Under JACK only jackPort is used, and rtMidi stays null there.
    if (!rtMidi || !open)
        return;
    try {
        rtMidi->closePort();
        rtMidi->cancelCallback();
    } catch (const RtMidiError& e) {
        std::cout << "MIDI in: " << e.getMessage() << std::endl;
    }
    open = false;
}

void ofxMidiIn::runCallingThreadAsInput() {
    if (onJack())
        ofxMidiJack::shared().runAsInputThread(pthread_self(), "the MIDI input drain");
}

bool ofxMidiIn::takeDeliveries() {
    // Outside JACK there is nothing to take, so this gives false.
    return onJack() && ofxMidiJack::shared().takeDeliveries();
}

void ofxMidiIn::releaseDeliveries() {
    if (onJack())
        ofxMidiJack::shared().releaseDeliveries();
}

void ofxMidiIn::deliverTaken() {
    if (onJack())
        ofxMidiJack::shared().deliverTaken();
}

ofWakeSignal& ofxMidiIn::inputArrived() {
    // Returns the JACK signal whichever MIDI system is in use.
    return ofxMidiJack::shared().inputArrived();
}

void ofxMidiIn::addListener(ofxMidiListener* newListener) {
    std::lock_guard<std::mutex> guard(listenerMutex);
    listener = newListener;
}

void ofxMidiIn::removeListener(ofxMidiListener* oldListener) {
    std::lock_guard<std::mutex> guard(listenerMutex);
    // Only the current listener is removed, so removing an older listener cannot drop a newer one.
    if (listener == oldListener)
        listener = nullptr;
}

void ofxMidiIn::parse(const std::vector<unsigned char>& bytes, ofxMidiMessage& message) {
    message.status = MIDI_UNKNOWN;
    message.channel = 0;
    message.pitch = message.velocity = message.control = message.value = 0;
    message.bytes = bytes;
    // Only channel messages, with status 0x80 to 0xEF, are decoded. Anything else keeps
    // MIDI_UNKNOWN and channel 0, along with its raw bytes.
    if (bytes.empty() || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return;
    int kind = bytes[0] & 0xF0;
    // Channels are numbered 1 to 16.
    message.channel = (bytes[0] & 0x0F) + 1;
    // A missing data byte reads as 0.
    int data1 = bytes.size() > 1 ? bytes[1] : 0;
    int data2 = bytes.size() > 2 ? bytes[2] : 0;
    switch (kind) {
    case MIDI_NOTE_OFF:
    case MIDI_NOTE_ON:
        message.status = static_cast<MidiStatus>(kind);
        message.pitch = data1;
        message.velocity = data2;
        break;
    case MIDI_CONTROL_CHANGE:
        message.status = MIDI_CONTROL_CHANGE;
        message.control = data1;
        message.value = data2;
        break;
    case MIDI_PROGRAM_CHANGE:
        message.status = MIDI_PROGRAM_CHANGE;
        message.value = data1;
        break;
    case MIDI_PITCH_BEND:
        message.status = MIDI_PITCH_BEND;
        // The value has fourteen bits with the low seven first: data bytes 00 and 40 give 0 | 64
        // << 7 = 8192.
        message.value = data1 | (data2 << 7);
        break;
    // Kinds without a case keep MIDI_UNKNOWN but still carry their channel.
    default:
        break;
    }
}

void ofxMidiIn::received(double deltatime, std::vector<unsigned char>* bytes, void* self) {
    auto* port = static_cast<ofxMidiIn*>(self);
    // The listener runs while listenerMutex is held, so removeListener waits for a delivery in
    // progress. newMidiMessage must not call addListener or removeListener on this port.
    std::lock_guard<std::mutex> guard(port->listenerMutex);
    if (!port->listener || !bytes)
        return;
    // The one message is reused for every delivery, so a listener that keeps it past the call has
    // to copy it.
    ofxMidiMessage& message = port->delivered;
    parse(*bytes, message);
    message.portNum = port->portNumber;
    message.portName = port->portName;
    message.deltatime = deltatime;
    port->listener->newMidiMessage(message);
}
