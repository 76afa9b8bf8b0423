#pragma once

#include <string>

// A MIDI input port of the given client; closed until opened.
class ofxMidiIn {
public:
    explicit ofxMidiIn(const std::string& clientName = "ofxMidiIn Client")
        : clientName(clientName) {}
    bool isOpen() const { return false; }

    std::string clientName;
};
