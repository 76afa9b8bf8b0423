#pragma once

#include "platform/ofWakeSignal.h"
#include "platform/ofxMidiRing.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>

// One MIDI port of a test or benchmark in a JACK client of its own (never the program's, which
// leaves its own ports out of its listings), made straight on libjack, and the ring its process
// callback fills (an input) or empties (an output).
//
// An input may stamp each message with the steady clock of the cycle that took it (the first
// stampBytes of the ring's message, then the MIDI bytes), and may pass each message at once to
// an output's ring as well (a bare pass-through: that output's ring then has this callback as
// its one producer).
//
// Threads: the process callback only moves whole messages between the rings and the port's
// buffer: it never locks, allocates or prints, and raises `arrived` when an input took
// something. The caller's side is the ring's other end; its users serialise it. The client is
// closed (and so deactivated, its last cycle ended) before the ring is freed.
class JackTestClient {
public:
    // Room for a long flood of short messages: the test reads them only when it looks.
    static constexpr size_t ringBytes = 1 << 20;
    // A stamp: nanoseconds of the steady clock, in the machine's byte order.
    static constexpr size_t stampBytes = sizeof(int64_t);

    // Both off when left out.
    struct Options {
        bool stamp;
        JackTestClient* forwardTo;
    };

    // Registers "<clientName>:<portName>" as a MIDI input or output and activates the client;
    // on failure the port stays closed and problem() says why.
    JackTestClient(const std::string& clientName, const std::string& portName, bool input,
                   Options options = {});
    ~JackTestClient();
    JackTestClient(const JackTestClient&) = delete;
    JackTestClient& operator=(const JackTestClient&) = delete;

    bool isOpen() const { return client != nullptr; }
    const std::string& problem() const { return failure; }
    // Process cycles this client has run.
    uint64_t cycleCount() const { return cycles.load(std::memory_order_acquire); }
    // Connects the port to another client's port given by its full name; false on failure.
    bool connect(const std::string& other);
    // Input: messages the port took and the ring had no room for.
    uint64_t takeDropped() { return dropped.exchange(0); }
    // Output: waits (bounded) until every queued message has been written out in a cycle that
    // has ended.
    void waitUntilSent();

    ofxMidiRing ring;
    ofWakeSignal arrived;

private:
    static int process(jack_nframes_t frames, void* self);
    void take(void* buffer);
    void give(void* buffer);
    // Waits (bounded) until a cycle that begins after this call has ended.
    void waitForCycle();

    const bool input;
    const Options options;
    std::string failure;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> cycles{0};
};
