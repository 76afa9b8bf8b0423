/*
 * Wraps a jack_ringbuffer so that it carries whole messages as records. Each record is a size
 * byte, a 4-byte frame, then the message bytes.
 */
#include "ofxMidiRing.h"

#include <cstring>
#include <new>

ofxMidiRing::ofxMidiRing(size_t capacity) : ring(jack_ringbuffer_create(capacity)) {
    if (!ring)
        throw std::bad_alloc();
}

ofxMidiRing::~ofxMidiRing() {
    jack_ringbuffer_free(ring);
}

bool ofxMidiRing::write(const unsigned char* bytes, size_t size, uint32_t frame) {
    // The record is written only when all of it fits, so the reader never meets a truncated one.
    if (size == 0 || size > maxMessage || jack_ringbuffer_write_space(ring) < recordBytes(size))
        return false;
    // One write: the reader never sees a length without its bytes.
    char record[header + maxMessage];
    // The size fits in one byte because maxMessage is 255; the frame is copied byte for byte, in
    // the host's own order.
    record[0] = static_cast<char>(size);
    std::memcpy(record + 1, &frame, sizeof frame);
    std::memcpy(record + header, bytes, size);
    jack_ringbuffer_write(ring, record, recordBytes(size));
    return true;
}

bool ofxMidiRing::peek(Message& message) const {
    size_t available = jack_ringbuffer_read_space(ring);
    if (available < header)
        return false;
    char record[header + maxMessage];
    jack_ringbuffer_peek(ring, record, header);
    size_t size = static_cast<unsigned char>(record[0]);
    // Nothing is taken until the whole record is readable; the size byte alone is not enough.
    if (available < header + size)
        return false;
    jack_ringbuffer_peek(ring, record, header + size);
    message.size = size;
    std::memcpy(&message.frame, record + 1, sizeof message.frame);
    std::memcpy(message.bytes, record + header, size);
    return true;
}

// This must follow a peek of the same message, because it advances by the header plus that size;
// for example, a 3-byte note-on frees 8 bytes.
void ofxMidiRing::pop(const Message& message) {
    jack_ringbuffer_read_advance(ring, header + message.size);
}

bool ofxMidiRing::read(Message& message) {
    if (!peek(message))
        return false;
    pop(message);
    return true;
}

bool ofxMidiRing::empty() const {
    return jack_ringbuffer_read_space(ring) == 0;
}

size_t ofxMidiRing::space() const {
    return jack_ringbuffer_write_space(ring);
}
