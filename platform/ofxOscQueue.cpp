/*
 * Keeps received OSC messages per sender within a memory bound. push charges each datagram's
 * estimated memory to its sender's record. Before that, makeRoom may drop the newest datagrams of
 * the sender holding the most. pop serves senders in turn by their key. usedBytes, each Sender's
 * bytes and waitingMessages are changed together in push, dropNewest, pop and forget, so a change
 * to one of these must keep all three in step. A sender's record is erased once its last datagram
 * is taken or dropped.
 */
#include "ofxOscQueue.h"

#include <algorithm>

namespace {
// A node of a list or of a map: two or three links and a colour beside the value.
constexpr size_t nodeLinks = 4 * sizeof(void*);
} // namespace

uint64_t ofxOscQueue::senderOf(uint32_t host, int port) {
    bool loopback = host >> 24 == 127;
    return static_cast<uint64_t>(host) << 16 | (loopback ? static_cast<uint16_t>(port) : 0);
}

size_t ofxOscQueue::cost(const std::vector<ofxOscMessage>& messages) {
    // Counts the Datagram with its list node and block, then the vector's whole capacity (not just
    // its size) with its own block, then what each message holds beyond its inline size.
    size_t bytes = sizeof(Datagram) + nodeLinks + ofxOscBlockOverhead +
                   messages.capacity() * sizeof(ofxOscMessage) + ofxOscBlockOverhead;
    for (const ofxOscMessage& m : messages)
        bytes += m.memoryUsed() - sizeof m;
    return bytes;
}

bool ofxOscQueue::push(uint64_t sender, std::vector<ofxOscMessage>&& messages) {
    if (messages.empty())
        return true;
    constexpr size_t senderRecord = sizeof(Senders::value_type) + nodeLinks + ofxOscBlockOverhead;
    size_t bytes = cost(messages);
    // Checked before makeRoom because a new sender must also find room for its own record.
    bool known = senders.count(sender) != 0;
    if (!makeRoom(sender, bytes + (known ? 0 : senderRecord))) {
        ++droppedDatagrams;
        return false;
    }
    // Creates the record for a new sender. makeRoom never drops the asking sender, so a known
    // sender is still present here.
    Sender& s = senders[sender];
    if (!known) {
        s.bytes = senderRecord;
        usedBytes += senderRecord;
    }
    waitingMessages += messages.size();
    s.datagrams.push_back({std::move(messages), 0, bytes});
    s.bytes += bytes;
    usedBytes += bytes;
    return true;
}

bool ofxOscQueue::makeRoom(uint64_t sender, size_t bytes) {
    // A datagram larger than the whole bound can never fit, even into an empty queue.
    if (bytes > maxBytes)
        return false;
    while (usedBytes + bytes > maxBytes) {
        auto biggest =
            std::max_element(senders.begin(), senders.end(), [](const auto& a, const auto& b) {
                return a.second.bytes < b.second.bytes;
            });
        auto own = senders.find(sender);
        size_t ownBytes = own == senders.end() ? 0 : own->second.bytes;
        // Refuses when the asking sender holds the most, or when it would hold at least as much as
        // the biggest after this push. Example: own 100, pushing 50, biggest 140: 140 <= 150, so
        // the arriving datagram is the one dropped. Among equal totals, max_element picks the
        // lowest key.
        if (biggest == own || biggest->second.bytes <= ownBytes + bytes)
            return false;
        dropNewest(biggest);
        ++droppedDatagrams;
    }
    return true;
}

void ofxOscQueue::dropNewest(Senders::iterator sender) {
    Datagram& newest = sender->second.datagrams.back();
    // Only unread messages are subtracted; those already taken were counted off by pop. The newest
    // can be partly read when it is also the oldest.
    waitingMessages -= newest.messages.size() - newest.next;
    sender->second.bytes -= newest.bytes;
    usedBytes -= newest.bytes;
    sender->second.datagrams.pop_back();
    if (sender->second.datagrams.empty())
        forget(sender);
}

void ofxOscQueue::forget(Senders::iterator sender) {
    // After all datagrams are subtracted, what remains is the sender's own record cost.
    usedBytes -= sender->second.bytes;
    senders.erase(sender);
}

bool ofxOscQueue::pop(ofxOscMessage& message) {
    if (senders.empty())
        return false;
    // The sender after the one served last, in the order of their numbers, round and round.
    auto turn = anyServed ? senders.upper_bound(lastServed) : senders.begin();
    if (turn == senders.end())
        turn = senders.begin();
    lastServed = turn->first;
    anyServed = true;
    Datagram& oldest = turn->second.datagrams.front();
    // The moved-from slot stays in the vector, still counted in bytes, until the whole datagram is
    // released.
    message = std::move(oldest.messages[oldest.next++]);
    --waitingMessages;
    // A datagram's bytes are released only when its last message has been taken.
    if (oldest.next == oldest.messages.size()) {
        turn->second.bytes -= oldest.bytes;
        usedBytes -= oldest.bytes;
        turn->second.datagrams.pop_front();
        if (turn->second.datagrams.empty())
            forget(turn);
    }
    return true;
}
