#pragma once

#include "ofxOscMessage.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

// Receives OSC over UDP on one port of every local IPv4 address (broadcasts too) and queues
// the messages, each with the datagram's source address and port. A datagram that is not
// valid OSC, or holds an argument type other than int, float or string (double, 64-bit int
// and symbol are read as those), is dropped whole; the receiver goes on. Bundles are opened
// and their messages queued in order.
//
// Threads: setup and the destructor on the owner's thread. A socket thread of its own reads
// the datagrams and fills the queue; hasWaitingMessages, getNextMessage and takeMessages may
// be called from any thread. queueMutex guards the queue and is innermost.
class ofxOscReceiver {
public:
    // The most messages kept waiting; datagrams arriving while the queue is full are dropped.
    static constexpr size_t maxQueued = 4096;

    ofxOscReceiver() = default;
    ~ofxOscReceiver();
    ofxOscReceiver(const ofxOscReceiver&) = delete;
    ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

    // Binds the port (1..65535) and starts reading. False, with nothing started, when the port
    // is invalid or in use; the caller reports it.
    bool setup(int port);
    bool hasWaitingMessages();
    // Moves the oldest waiting message into message; false when none waits.
    bool getNextMessage(ofxOscMessage* message);
    // Moves every message waiting now to the end of out; returns how many.
    size_t takeMessages(std::deque<ofxOscMessage>& out);

private:
    void receiveLoop();
    void parse(const char* data, size_t size, const std::string& host, int port);

    int socketFd = -1;
    std::atomic<bool> running{false};
    std::thread thread;
    std::mutex queueMutex;
    std::deque<ofxOscMessage> queue;
};
