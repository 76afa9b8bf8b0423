#include "JackNoteStamper.h"

#include "NoteOnReceiver.h"
#include "platform/ofxMidiApi.h"

#include <RtMidi.h>

#include <cstdio>

JackNoteStamper::JackNoteStamper(const std::string& clientName) : fullName(clientName + ":in") {
    try {
        input = std::make_unique<RtMidiIn>(ofxMidiSystemApi(), clientName);
        input->setCallback(onMessage, this);
        input->openVirtualPort("in");
    } catch (const RtMidiError& e) {
        std::fprintf(stderr, "cannot open %s: %s\n", fullName.c_str(), e.getMessage().c_str());
        input.reset();
    }
}

JackNoteStamper::~JackNoteStamper() {
    // Closing the client ends its callbacks before the list goes.
    input.reset();
}

void JackNoteStamper::onMessage(double, std::vector<unsigned char>* message, void* self) {
    int64_t at = steadyNowNs();
    auto* port = static_cast<JackNoteStamper*>(self);
    std::lock_guard<std::mutex> guard(port->mutex);
    port->messages.push_back({at, *message});
}

std::vector<StampedMidi> JackNoteStamper::taken() {
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<StampedMidi> all;
    all.swap(messages);
    return all;
}
