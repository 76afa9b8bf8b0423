#include "JackTestPort.h"

#include "platform/ofxMidiApi.h"

#include <RtMidi.h>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>

std::string JackTestPort::prefix() {
    return "tetest" + std::to_string(getpid()) + "-";
}

JackTestPort::JackTestPort(const std::string& portName) : fullName(prefix() + portName + ":in") {
    try {
        input = std::make_unique<RtMidiIn>(ofxMidiSystemApi(), prefix() + portName);
        input->setCallback(onMessage, this);
        input->openVirtualPort("in");
    } catch (const RtMidiError& e) {
        ADD_FAILURE() << "cannot open the MIDI input " << fullName << " (run the tests under "
                      << "tools/with-testbench.sh): " << e.getMessage();
    }
}

JackTestPort::~JackTestPort() {
    // Closing the client ends its callbacks before the members they use go.
    input.reset();
}

void JackTestPort::onMessage(double, std::vector<unsigned char>* message, void* self) {
    auto* port = static_cast<JackTestPort*>(self);
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        port->messages.push_back(*message);
    }
    port->arrived.notify_all();
}

std::vector<MidiBytes> JackTestPort::receiveUntil(const MidiBytes& last, int times, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    auto count = [&] {
        return static_cast<int>(std::count(messages.begin(), messages.end(), last));
    };
    arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return count() >= times; });
    std::vector<MidiBytes> before;
    int seen = 0;
    size_t used = 0;
    while (used < messages.size() && seen < times) {
        const MidiBytes& message = messages[used++];
        if (message == last)
            ++seen;
        else
            before.push_back(message);
    }
    messages.erase(messages.begin(), messages.begin() + static_cast<long>(used));
    return before;
}

std::vector<MidiBytes> JackTestPort::received() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<MidiBytes> all;
    all.swap(messages);
    return all;
}
