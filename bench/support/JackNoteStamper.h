#pragma once

#include "support/JackTestClient.h"

#include <cstdint>
#include <string>
#include <vector>

// One MIDI message as it reached the port.
struct StampedMidi {
    int64_t atNs; // steady clock, ns, when the cycle that took it ran
    std::vector<unsigned char> bytes;
};

// A MIDI input port on the test bench's JACK server that stamps every message in the process
// cycle that takes it.
//
// Threads: JACK's process thread fills the port's ring; taken is called from one thread.
class JackNoteStamper {
public:
    // Registered as "<clientName>:in".
    explicit JackNoteStamper(const std::string& clientName);

    std::string name() const { return fullName; }
    bool isOpen() const { return input.isOpen(); }
    // The messages so far, in arrival order; the list starts again empty. A message the ring
    // had no room for is reported on standard error.
    std::vector<StampedMidi> taken();

private:
    std::string fullName;
    JackTestClient input;
};
