#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

// One MIDI message as it reached the port.
struct StampedMidi {
    int64_t atNs; // steady clock, ns, when the port's callback ran
    std::vector<unsigned char> bytes;
};

// A MIDI input port on the program's MIDI system (JACK under tools/with-testbench.sh) that
// stamps every message as its callback sees it.
//
// Threads: the MIDI system's thread fills the list; taken may be called from any other thread.
// The mutex guards the list.
class JackNoteStamper {
public:
    // Registered as "<clientName>:in".
    explicit JackNoteStamper(const std::string& clientName);
    ~JackNoteStamper();
    JackNoteStamper(const JackNoteStamper&) = delete;
    JackNoteStamper& operator=(const JackNoteStamper&) = delete;

    std::string name() const { return fullName; }
    bool isOpen() const { return input != nullptr; }
    // The messages so far, in arrival order; the list starts again empty.
    std::vector<StampedMidi> taken();

private:
    static void onMessage(double, std::vector<unsigned char>* message, void* self);

    std::unique_ptr<RtMidiIn> input;
    std::string fullName;
    std::mutex mutex;
    std::vector<StampedMidi> messages;
};
