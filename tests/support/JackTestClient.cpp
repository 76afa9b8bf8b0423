#include "JackTestClient.h"

#include <jack/midiport.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
// Cycles last about ten milliseconds on the test bench; this is a stuck server.
constexpr auto cycleWait = std::chrono::seconds(2);
} // namespace

JackTestClient::JackTestClient(const std::string& clientName, const std::string& portName,
                               bool input, Options options)
    : ring(ringBytes), input(input), options(options) {
    jack_status_t status;
    client = jack_client_open(clientName.c_str(),
                              static_cast<jack_options_t>(JackUseExactName | JackNoStartServer),
                              &status);
    if (!client) {
        failure =
            "cannot open the JACK client " + clientName + " (run under tools/with-testbench.sh)";
        return;
    }
    port = jack_port_register(client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                              input ? JackPortIsInput : JackPortIsOutput, 0);
    jack_set_process_callback(client, process, this);
    if (!port || jack_activate(client) != 0) {
        failure = "cannot start the JACK port " + clientName + ":" + portName;
        jack_client_close(client);
        client = nullptr;
    }
}

JackTestClient::~JackTestClient() {
    // Deactivates first: once it returns no cycle reads the ring, which goes after this.
    if (client)
        jack_client_close(client);
}

bool JackTestClient::connect(const std::string& other) {
    if (!client)
        return false;
    const char* own = jack_port_name(port);
    return input ? jack_connect(client, other.c_str(), own) == 0
                 : jack_connect(client, own, other.c_str()) == 0;
}

int JackTestClient::process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackTestClient*>(arg);
    void* buffer = jack_port_get_buffer(self->port, frames);
    if (self->input)
        self->take(buffer);
    else
        self->give(buffer);
    self->cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackTestClient::take(void* buffer) {
    uint32_t count = jack_midi_get_event_count(buffer);
    int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    unsigned char stamped[ofxMidiRing::maxMessage];
    std::memcpy(stamped, &now, stampBytes);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        bool kept;
        if (!options.stamp)
            kept = ring.write(event.buffer, event.size);
        else if (event.size + stampBytes > sizeof stamped)
            kept = false;
        else {
            std::memcpy(stamped + stampBytes, event.buffer, event.size);
            kept = ring.write(stamped, stampBytes + event.size);
        }
        if (!kept)
            dropped.fetch_add(1, std::memory_order_relaxed);
        if (options.forwardTo && !options.forwardTo->ring.write(event.buffer, event.size))
            options.forwardTo->dropped.fetch_add(1, std::memory_order_relaxed);
    }
    if (count > 0)
        arrived.raise();
}

void JackTestClient::give(void* buffer) {
    jack_midi_clear_buffer(buffer);
    ofxMidiRing::Message message;
    // What the buffer has no room for leaves in the next cycle.
    // Checked first: libjack prints when a write does not fit.
    while (ring.peek(message) && jack_midi_max_event_size(buffer) >= message.size &&
           jack_midi_event_write(buffer, 0, message.bytes, message.size) == 0)
        ring.pop(message);
}

void JackTestClient::waitForCycle() {
    // The cycle running now (counted when it ends) may have begun before the call.
    uint64_t target = cycles.load(std::memory_order_acquire) + 2;
    for (auto until = Clock::now() + cycleWait;
         cycles.load(std::memory_order_acquire) < target && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void JackTestClient::waitUntilSent() {
    if (!client)
        return;
    for (auto until = Clock::now() + cycleWait; !ring.empty() && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The cycle that took the last message has ended once a later one has.
    waitForCycle();
}
