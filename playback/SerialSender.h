#pragma once

#include "platform/ofxIniSettings.h"

// The serial output and input. Until the serial port is supported the bytes go nowhere.
class SerialSender {
public:
    // Opens the configured port; there is none to open until the serial port is supported.
    void init(ofxIniSettings& /*settings*/) {}
    bool isOpen() const { return false; }
    void sendOn(int /*note*/, int /*velocity*/, int /*duration*/) {}
    void sendOff(int /*note*/) {}
    // One control byte: the group code 0..3 and the value.
    void sendControl(int /*group*/, int /*value*/) {}
};
