/*
 * A reader thread and the test's calls drain a JACK input client's ring into a locked list of
 * messages; receiveUntil waits on a condition variable that the reader notifies whenever it moved
 * something. Messages up to the awaited one are consumed, and later ones stay for the next call.
 * The destructor stops the reader before freeing the client, since the reader uses it.
 */
#include "JackTestPort.h"

#include "JackTestClient.h"
#include "ThreadScheduling.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

std::string JackTestPort::prefix() {
    // The process id keeps the port names of test processes running side by side apart.
    return "tetest" + std::to_string(getpid()) + "-";
}

JackTestPort::JackTestPort(const std::string& portName)
    : fullName(prefix() + portName + ":in"),
      input(std::make_unique<JackTestClient>(prefix() + portName, "in", true)),
      reader([this] { readLoop(); }) {
    if (!input->isOpen())
        ADD_FAILURE() << input->problem();
}

JackTestPort::~JackTestPort() {
    stopping = true;
    // Raising wakes the reader at once instead of after its one-second wait.
    input->arrived.raise();
    reader.join();
    // The client closes (its last cycle ended) before its ring goes.
    input.reset();
}

void JackTestPort::readLoop() {
    while (!stopping) {
        // The one-second bound lets the loop see stopping even when no message arrives.
        input->arrived.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        bool took;
        {
            std::lock_guard<std::mutex> lock(mutex);
            took = takeLocked();
        }
        if (took)
            arrived.notify_all();
    }
}

bool JackTestPort::takeLocked() {
    size_t before = messages.size();
    ofxMidiRing::Message message;
    while (input->ring.read(message))
        messages.emplace_back(message.bytes, message.bytes + message.size);
    if (uint64_t dropped = input->takeDropped())
        ADD_FAILURE() << fullName << " had no room for " << dropped << " messages";
    return messages.size() > before;
}

std::vector<MidiBytes> JackTestPort::receiveUntil(const MidiBytes& last, int times, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    auto count = [&] {
        return static_cast<int>(std::count(messages.begin(), messages.end(), last));
    };
    // Draining under the lock first lets messages already in the ring count before any wait.
    takeLocked();
    uint64_t cyclesBefore = input->cycleCount();
    if (!arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return count() >= times; }))
        // Tells a port whose client JACK stopped running from messages that never came, and
        // what holds up this process's threads.
        std::fprintf(stderr,
                     "%s: what was awaited did not arrive in %d ms; its JACK client ran %llu "
                     "cycles meanwhile; the threads of this process:\n%s",
                     fullName.c_str(), timeoutMs,
                     static_cast<unsigned long long>(input->cycleCount() - cyclesBefore),
                     ThreadScheduling::describeThreads(getpid()).c_str());
    std::vector<MidiBytes> before;
    int seen = 0;
    size_t used = 0;
    // With last X, times 2 and messages A X B X C, this returns A and B, and C stays for later.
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
    takeLocked();
    std::vector<MidiBytes> all;
    // Swapping hands back everything and leaves messages empty.
    all.swap(messages);
    return all;
}
