#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

using MidiBytes = std::vector<unsigned char>;

// A MIDI input port of the test, on the same MIDI system as the program's output ports (JACK
// in the test bench): the router can open it by name and the test reads what arrives.
class JackTestPort {
public:
    // The port is registered as "<prefix><portName>:in", in a MIDI client of its own.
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
    static void onMessage(double, std::vector<unsigned char>* message, void* self);

    std::unique_ptr<RtMidiIn> input;
    std::string fullName;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<MidiBytes> messages;
};
