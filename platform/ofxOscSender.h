#pragma once

#include "ofxOscMessage.h"

#include <atomic>
#include <cstdint>
#include <string>

// Sends OSC messages over UDP (IPv4) to one host and port. Every message travels alone in an
// immediate bundle, as one datagram; broadcast addresses are allowed. Failures (a host that
// cannot be resolved, a bad port, a failed send) are reported on standard output, never
// thrown; a sender that is not set up sends nothing.
//
// Threads: setup runs once before any send; sendMessage may then be called from several
// threads at once (each call builds its datagram in a buffer of its own).
class ofxOscSender {
public:
    ofxOscSender() = default;
    ~ofxOscSender();
    ofxOscSender(const ofxOscSender&) = delete;
    ofxOscSender& operator=(const ofxOscSender&) = delete;

    // host: a name or an IPv4 address; port 1..65535. False, reported, when unusable.
    bool setup(const std::string& host, int port);
    // False when nothing was sent.
    bool sendMessage(const ofxOscMessage& message);
    // The target's IPv4 address in network byte order, and that address and the port as one
    // number; 0 before a successful setup.
    uint32_t getHostAddress() const { return socketFd >= 0 ? address : 0; }
    uint64_t getEndpoint() const {
        return socketFd >= 0 ? (static_cast<uint64_t>(address) << 16) | port : 0;
    }

private:
    int socketFd = -1;
    uint32_t address = 0; // network byte order
    uint16_t port = 0;    // network byte order
    std::string target;   // host:port, for messages
    // The last send error reported, so a lasting failure is reported once, not per message.
    std::atomic<int> lastError{0};
};
