#pragma once

// The serial output and input. Until the serial port is supported the bytes go nowhere.
class SerialSender {
public:
    void sendOn(int /*note*/, int /*velocity*/, int /*duration*/) {}
    void sendOff(int /*note*/) {}
    // One control byte: the group code 0..3 and the value.
    void sendControl(int /*group*/, int /*value*/) {}
};
