#pragma once

#include "platform/ofWakeSignal.h"
#include "platform/ofxMidiRing.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>

// One MIDI port of the test in a JACK client of its own (never the program's, which leaves its
// own ports out of its listings), made straight on libjack, and the ring its process callback
// fills (an input) or empties (an output).
//
// Threads: the process callback only moves whole messages between the ring and the port's
// buffer: it never locks, allocates or prints, and raises `arrived` when an input took
// something. The test side is the ring's other end; its users serialise it. The client is
// closed (and so deactivated, its last cycle ended) before the ring is freed.
class JackTestClient {
public:
    // Room for a long flood of short messages: the test reads them only when it looks.
    static constexpr size_t ringBytes = 1 << 20;

    // Registers "<clientName>:<portName>" as a MIDI input or output and activates the client;
    // a failure is a test failure, and the port then stays closed.
    JackTestClient(const std::string& clientName, const std::string& portName, bool input);
    ~JackTestClient();
    JackTestClient(const JackTestClient&) = delete;
    JackTestClient& operator=(const JackTestClient&) = delete;

    bool isOpen() const { return client != nullptr; }
    // Input: messages the port took and the ring had no room for.
    uint64_t takeDropped() { return dropped.exchange(0); }
    // Output: waits (bounded) until every queued message has been written out in a cycle that
    // has ended.
    void waitUntilSent();

    ofxMidiRing ring;
    ofWakeSignal arrived;

private:
    static int process(jack_nframes_t frames, void* self);
    // Waits (bounded) until a cycle that begins after this call has ended.
    void waitForCycle();

    const bool input;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> cycles{0};
};
