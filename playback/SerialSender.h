#pragma once

// The serial output and input. Until the serial port is supported the note bytes go nowhere.
class SerialSender {
public:
    void sendOn(int /*note*/, int /*velocity*/, int /*duration*/) {}
    void sendOff(int /*note*/) {}
    void sendControl(int /*code*/, int /*value*/) {}
};
