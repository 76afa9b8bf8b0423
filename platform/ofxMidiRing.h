#pragma once

#include <jack/ringbuffer.h>

#include <cstddef>
#include <cstdint>

// Whole MIDI messages through a lock-free single-producer, single-consumer ring (a
// jack_ringbuffer): each message goes in with its length and frame stamp in one write, and the
// reader takes it only once all of it is there, so a message is never split or mixed.
//
// Threads: one producer at a time (the caller serialises producers) and one consumer; neither
// side locks, allocates or waits, so either may be a JACK process callback.
class ofxMidiRing {
public:
    static constexpr size_t maxMessage = 255;
    // What a message of size bytes takes of the ring's room: its bytes and a header.
    static constexpr size_t recordBytes(size_t size) { return header + size; }

    struct Message {
        size_t size = 0;
        // The JACK frame time the message was taken at (incoming messages); 0 when not stamped.
        uint32_t frame = 0;
        unsigned char bytes[maxMessage];
    };

    // capacity: bytes of the ring, rounded up to a power of two.
    explicit ofxMidiRing(size_t capacity);
    ~ofxMidiRing();
    ofxMidiRing(const ofxMidiRing&) = delete;
    ofxMidiRing& operator=(const ofxMidiRing&) = delete;

    // Producer: false, with nothing written, when the message is empty or longer than
    // maxMessage or the ring has no room for all of it.
    bool write(const unsigned char* bytes, size_t size, uint32_t frame = 0);
    // Consumer: the oldest message, left in the ring; false while none is there whole.
    bool peek(Message& message) const;
    // Consumer: removes the message peek gave.
    void pop(const Message& message);
    // Consumer: peek and pop.
    bool read(Message& message);
    bool empty() const;
    // Producer: the room left for writing, in bytes (only grows while the producer waits).
    size_t space() const;

private:
    static constexpr size_t header = 1 + sizeof(uint32_t);

    jack_ringbuffer_t* ring;
};
