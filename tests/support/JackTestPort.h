#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class JackTestClient;

using MidiBytes = std::vector<unsigned char>;

// A MIDI input port of the test on the test bench's JACK server: the router can open it by
// name and the test reads what arrives.
//
// Threads: JACK's process thread fills the client's ring; the port's reader thread moves it
// into `messages` as it arrives (the test may not look for a long while), and so do
// receiveUntil and received, which may be called from any test thread. `mutex` guards
// `messages` and makes them the ring's one consumer.
class JackTestPort {
public:
    // The port is registered as "<prefix><portName>:in", in a JACK client of its own.
    explicit JackTestPort(const std::string& portName);
    ~JackTestPort();

    // The text that names this port, and only it, in the system's port list.
    std::string name() const { return fullName; }
    // Waits (up to timeoutMs) until a message equal to last has arrived `times` times;
    // returns every message before that, the ones equal to last left out (all received so far
    // on timeout).
    std::vector<MidiBytes> receiveUntil(const MidiBytes& last, int times = 1, int timeoutMs = 5000);
    std::vector<MidiBytes> received();

    // Begins the name of every port of this process.
    static std::string prefix();

private:
    // Moves what the ring holds to the end of messages; true when there was something.
    bool takeLocked();
    void readLoop();

    std::string fullName;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<MidiBytes> messages;
    std::unique_ptr<JackTestClient> input;
    std::atomic<bool> stopping{false};
    std::thread reader;
};
