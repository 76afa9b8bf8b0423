#pragma once

#include "ofxOscMessage.h"
#include "ofxOscQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Receives OSC over UDP on one port of every local IPv4 address (broadcasts too) and queues
// the messages, each with the datagram's source address and port. A datagram that is not
// valid OSC, holds an argument type other than int, float or string (double, 64-bit int
// and symbol are read as those) or a message of more than maxArguments arguments, is dropped
// whole; the receiver goes on. Bundles are opened and their messages queued in order.
//
// A sender filter, when given, is asked about each datagram's source before anything else
// is done with it: a refused datagram is read and forgotten. The messages waiting are kept
// within a memory bound, senders (source hosts) taking turns (ofxOscQueue); the datagrams
// dropped for want of room are counted.
//
// Threads: setSenderFilter, setup and the destructor on the owner's thread, the filter given
// before setup. A socket thread of its own reads the datagrams, calls the filter and fills
// the queue; the other calls may come from any thread. queueMutex guards the queue and is
// innermost; the filter is called without it.
class ofxOscReceiver {
public:
    // Whether a datagram from host (dotted IPv4) and port is read further.
    using SenderFilter = std::function<bool(const std::string& host, int port)>;

    // The most arguments of one message: far above what any peer or controller sends.
    static constexpr int maxArguments = 256;
    // The memory the waiting messages may hold, unless told otherwise.
    static constexpr size_t defaultMaxQueuedBytes = 4 << 20;

    explicit ofxOscReceiver(size_t maxQueuedBytes = defaultMaxQueuedBytes)
        : queue(maxQueuedBytes) {}
    ~ofxOscReceiver();
    ofxOscReceiver(const ofxOscReceiver&) = delete;
    ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

    void setSenderFilter(SenderFilter filter) { senderFilter = std::move(filter); }
    // Binds the port (1..65535) and starts reading. False, with nothing started, when the port
    // is invalid or in use; the caller reports it.
    bool setup(int port);
    size_t waitingMessages();
    // Moves the next waiting message into message; false when none waits.
    bool getNextMessage(ofxOscMessage* message);
    // The memory held by the waiting messages.
    size_t queuedBytes();
    // Datagrams dropped because the queue was full, since the receiver was made.
    uint64_t droppedDatagrams();

private:
    void receiveLoop();
    void parse(const char* data, size_t size, const std::string& host, int port, uint64_t sender);

    int socketFd = -1;
    std::atomic<bool> running{false};
    std::thread thread;
    SenderFilter senderFilter;
    std::mutex queueMutex;
    ofxOscQueue queue;
};
