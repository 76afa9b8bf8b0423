#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

// The notes one MIDI output leaves sounding, counted from the messages written to its queue,
// and the room the queue keeps to end them all: a queue that fills up (a flood, or a burst
// after the program was busy) drops note-ons and controllers, never a note-off that ends a
// sounding note nor an all-notes-off that ends any.
//
// A note sounds from a note-on written until a note-off (or a note-on of velocity 0) of its
// channel and pitch is written, or an all-notes-off (controller 123) of its channel; a pitch
// struck twice takes two note-offs. The queue keeps room for a note-off of every sounding note
// and an all-notes-off of every channel, but of a channel whose all-notes-off was written with
// no note-on since. A message that starts a note or ends none (a controller, a program, a bend,
// a note-off of a pitch that does not sound, an all-notes-off again) is taken only when that
// room is left after it; a note-off that ends a sounding note, or an all-notes-off that may end
// any, uses the room, so it always fits.
//
// The room kept is bounded (maxReserve): notes a device never ends (one that sends no
// note-offs) would otherwise take more and more of the queue, until no note could start. Beyond
// that bound, as many sounding notes as it has room for can still be ended at once.
//
// Threads: not locked; the queue's one producer calls it (the producers of a port take turns
// under its owner's lock). The queue's consumer only ever frees room, so room read before the
// call is never more than there is.
class ofxMidiSoundingNotes {
public:
    static constexpr size_t channels = 16;
    static constexpr size_t pitches = 128;
    static constexpr unsigned char allNotesOff = 123;

    // endingBytes: the queue room a note-off or an all-notes-off takes; maxReserve: the most
    // room kept for them.
    ofxMidiSoundingNotes(size_t endingBytes, size_t maxReserve)
        : endingBytes(endingBytes), maxReserve(maxReserve) {}

    // Whether a message (its bytes), which takes `bytes` of the queue's room of which `free`
    // is left, may be written; when it may, it counts as written.
    bool admit(const unsigned char* message, size_t size, size_t bytes, size_t free);

private:
    // The room kept for ending everything, after a message on channel that starts a note or
    // not.
    size_t reserve(bool starting, size_t channel) const;
    void endChannel(size_t channel);

    const size_t endingBytes;
    const size_t maxReserve;
    // Per channel and pitch (channel * pitches + pitch): note-ons not yet ended.
    std::array<uint32_t, channels * pitches> notes{};
    std::array<size_t, channels> soundingOn{};
    size_t total = 0;
    // Channels whose all-notes-off was written, with no note-on since: no room is kept for
    // another.
    std::bitset<channels> ended;
};
