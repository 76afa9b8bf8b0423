/*
 * Drains a JACK MIDI input's ring. Each message carries the steady-clock stamp of its process
 * cycle in its first stampBytes bytes, followed by the MIDI bytes, and the two are split apart
 * here.
 */
#include "JackNoteStamper.h"

#include <cstdio>
#include <cstring>

JackNoteStamper::JackNoteStamper(const std::string& clientName)
    : fullName(clientName + ":in"), input(clientName, "in", true, {true, nullptr}) {
    if (!input.isOpen())
        std::fprintf(stderr, "cannot open %s: %s\n", fullName.c_str(), input.problem().c_str());
}

std::vector<StampedMidi> JackNoteStamper::taken() {
    std::vector<StampedMidi> all;
    ofxMidiRing::Message message;
    while (input.ring.read(message)) {
        StampedMidi stamped;
        std::memcpy(&stamped.atNs, message.bytes, JackTestClient::stampBytes);
        stamped.bytes.assign(message.bytes + JackTestClient::stampBytes,
                             message.bytes + message.size);
        all.push_back(std::move(stamped));
    }
    // A nonzero count of messages the ring could not hold is printed together with the port's
    // name.
    if (uint64_t dropped = input.takeDropped())
        std::fprintf(stderr, "%s had no room for %llu messages\n", fullName.c_str(),
                     static_cast<unsigned long long>(dropped));
    return all;
}
