#pragma once

#include "DropReport.h"
#include "ofxMidiJack.h"
#include "ofxMidiRing.h"
#include "ofxMidiSoundingNotes.h"

#include <atomic>
#include <cstdint>
#include <string>

// One MIDI port of the program's JACK client (ofxMidiJack) and its ring of messages: for an
// output, what the program sends until the next process cycle writes it to the port; for an
// input, what a cycle took until the delivery thread (or a thread that took the deliveries)
// hands it to the port's owner.
//
// Threads: the fields set at opening do not change while the port is in the process cycle's
// table. `dropped` is counted by the ring's producer and taken by the delivery thread, which
// alone uses `drops`; `sounding` is an output's producer's alone (its sends take turns);
// `lastFrame` and `stamped` are used by whoever delivers: the delivery thread under the client's
// mutex, or the thread that took the deliveries.
class ofxMidiJackPort {
public:
    // Room for about a thousand short messages: a few cycles' worth of what a JACK port
    // carries, so a flood is dropped rather than heard late. An output keeps part of it for
    // ending the notes it sounds (`sounding`).
    static constexpr size_t ringBytes = 1 << 13;

    ofxMidiJackPort(bool input, std::string other);

    const bool input;
    // The full name of the port it is connected to.
    const std::string other;
    ofxMidiJack* jack = nullptr;
    jack_port_t* handle = nullptr;
    size_t slot = 0;
    ofxMidiJack::Deliver deliver = nullptr;
    void* context = nullptr;

    ofxMidiRing ring;
    // Half the ring at most: however many notes are left on for good, new ones find room.
    ofxMidiSoundingNotes sounding{ofxMidiRing::recordBytes(3), ringBytes / 2};
    std::atomic<uint64_t> dropped{0};
    DropReport drops;
    uint32_t lastFrame = 0;
    bool stamped = false;
};
