#pragma once

#include "ofxOscMessage.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

// Received OSC messages waiting for their reader, kept per sender and bounded by the memory
// they hold, so that one sender's flood neither grows the program nor locks another sender out.
// A sender is a source host, however many ports it sends from; on loopback a host and port,
// so that the instances on this machine count apart (senderOf).
// - senders take turns: each message taken is the oldest of the next sender in turn, so a
//   sender's messages keep their order and every sender is served however much another sent;
// - when a datagram does not fit, the newest datagrams of the sender holding the most are
//   dropped until it does; the arriving datagram itself when its sender would hold the most.
// A datagram's messages are kept or dropped together.
//
// Threads: not guarded; its owner holds a lock around every call.
class ofxOscQueue {
public:
    explicit ofxOscQueue(size_t maxBytes) : maxBytes(maxBytes) {}

    // The sender of a datagram from host (IPv4, host byte order) and port.
    static uint64_t senderOf(uint32_t host, int port);
    // Queues the messages of one datagram from sender; false when it was dropped.
    bool push(uint64_t sender, std::vector<ofxOscMessage>&& messages);
    // Moves the next message into message; false when none waits.
    bool pop(ofxOscMessage& message);
    size_t messages() const { return waitingMessages; }
    // The memory held by the waiting messages and the queue's records of them.
    size_t bytes() const { return usedBytes; }
    // Datagrams dropped for want of room, since the queue was made.
    uint64_t dropped() const { return droppedDatagrams; }

private:
    struct Datagram {
        std::vector<ofxOscMessage> messages;
        size_t next = 0; // the first message not yet taken
        size_t bytes = 0;
    };
    struct Sender {
        std::list<Datagram> datagrams;
        size_t bytes = 0; // of its datagrams, with its own record
    };
    using Senders = std::map<uint64_t, Sender>;

    static size_t cost(const std::vector<ofxOscMessage>& messages);
    // Makes room for bytes more from sender; false when its datagram is the one to drop.
    bool makeRoom(uint64_t sender, size_t bytes);
    void dropNewest(Senders::iterator sender);
    void forget(Senders::iterator sender);

    const size_t maxBytes;
    Senders senders; // only senders with messages waiting
    uint64_t lastServed = 0;
    bool anyServed = false;
    size_t usedBytes = 0;
    size_t waitingMessages = 0;
    uint64_t droppedDatagrams = 0;
};
