#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class JackTestClient;

// A MIDI output port of the test on the test bench's JACK server: the program opens it by
// name and receives what the test sends.
//
// Threads: send may be called from any test thread; `mutex` makes them the ring's one
// producer. JACK's process thread writes the queued messages out.
class JackTestSender {
public:
    // The port is registered as "<prefix><portName>:out", in a JACK client of its own.
    explicit JackTestSender(const std::string& portName);
    // What was sent has left before the port goes.
    ~JackTestSender();

    // The text that names this port, and only it, in the system's port list.
    std::string name() const { return fullName; }
    // Queues the message for the next cycle.
    void send(const std::vector<unsigned char>& message);

private:
    std::string fullName;
    std::mutex mutex;
    std::unique_ptr<JackTestClient> output;
};
