#pragma once

#include "support/ReceivedOsc.h"

#include <string>
#include <vector>

// A UDP socket on 127.0.0.1 (a free port unless one is given) that reads OSC datagrams.
class OscTestReceiver {
public:
    explicit OscTestReceiver(int port = 0, const std::string& bindAddress = "127.0.0.1");
    ~OscTestReceiver();
    OscTestReceiver(const OscTestReceiver&) = delete;
    OscTestReceiver& operator=(const OscTestReceiver&) = delete;

    int port() const { return boundPort; }
    // The next datagram within timeoutMs, parsed; false on timeout. A datagram that is not
    // valid OSC fails the current test.
    bool receive(ReceivedOsc& message, int timeoutMs = 5000);
    // Every datagram up to and including the first with address last (within timeoutMs).
    std::vector<ReceivedOsc> receiveUntil(const std::string& last, int timeoutMs = 5000);
    // Sends a datagram from this socket, so that replies come back to it.
    void send(const std::string& datagram, int port, const std::string& host = "127.0.0.1");

private:
    int fd = -1;
    int boundPort = 0;
};
