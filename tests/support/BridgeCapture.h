#pragma once

#include "support/ReceivedOsc.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One OSC message seen crossing the test network's bridge, with its UDP endpoints.
struct CapturedOsc {
    std::string from; // dotted IPv4
    std::string to;
    int toPort = 0;
    ReceivedOsc message;
};

// Captures every UDP datagram that enters the bridge of a TestNetwork's hub (each once, as it
// comes in from the sender's port) and keeps those that are OSC.
class BridgeCapture {
public:
    explicit BridgeCapture(const std::string& hub);
    ~BridgeCapture();
    BridgeCapture(const BridgeCapture&) = delete;
    BridgeCapture& operator=(const BridgeCapture&) = delete;

    // Waits until done holds for what was captured so far, at most timeoutMs; its result.
    bool waitFor(const std::function<bool(const std::vector<CapturedOsc>&)>& done, int timeoutMs);
    std::vector<CapturedOsc> all();

private:
    void loop();

    int fd = -1;
    int bridgeIndex = 0;
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CapturedOsc> seen;
    std::thread thread;
};

// How many of seen go from one address to another (port 0: any) with an OSC address.
int countOsc(const std::vector<CapturedOsc>& seen, const std::string& from, const std::string& to,
             int toPort, const std::string& address);
