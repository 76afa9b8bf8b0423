#pragma once

#include <memory>
#include <string>
#include <vector>

class RtMidiOut;

// A MIDI output port of the test, on the same MIDI system as the program's input ports (JACK
// in the test bench): the program opens it by name and receives what the test sends.
class JackTestSender {
public:
    // The port is registered as "<prefix><portName>:out", in a MIDI client of its own.
    explicit JackTestSender(const std::string& portName);
    ~JackTestSender();

    // The text that names this port, and only it, in the system's port list.
    std::string name() const { return fullName; }
    void send(const std::vector<unsigned char>& message);

private:
    std::unique_ptr<RtMidiOut> output;
    std::string fullName;
};
