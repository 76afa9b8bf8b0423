#pragma once

#include "ofxMidiListener.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

// One MIDI input port of its own MIDI client, on RtMidi (see ofxMidiSystemApi). Library errors
// are reported on standard output and never thrown; with no MIDI system there are no ports.
//
// Threads: the port queries and open/close run on the main thread. Each received message is
// parsed and handed to the listener on the library's input thread, one message at a time.
class ofxMidiIn {
public:
    explicit ofxMidiIn(const std::string& clientName = "ofxMidiIn Client");
    ~ofxMidiIn();
    ofxMidiIn(const ofxMidiIn&) = delete;
    ofxMidiIn& operator=(const ofxMidiIn&) = delete;

    std::vector<std::string> getPortList();
    int getNumPorts();
    std::string getPortName(int portNumber);

    // Connects to system port portNumber (closing any port opened before); false on failure.
    bool openPort(int portNumber);
    void closePort();
    bool isOpen() const { return open; }

    void addListener(ofxMidiListener* listener);
    void removeListener(ofxMidiListener* listener);

    // Turns the raw bytes of one message into its fields.
    static ofxMidiMessage parse(const std::vector<unsigned char>& bytes, int portNum,
                                const std::string& portName, double deltatime);

private:
    RtMidiIn* midi();
    static void received(double deltatime, std::vector<unsigned char>* bytes, void* self);

    std::string clientName;
    std::unique_ptr<RtMidiIn> rtMidi;
    bool triedToConnect = false;
    bool open = false;
    int portNumber = -1;
    std::string portName;
    std::mutex listenerMutex;
    ofxMidiListener* listener = nullptr;
};
