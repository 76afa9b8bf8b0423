#pragma once

#include <bitset>
#include <cstddef>

// What a queue of MIDI input still takes. Below its capacity it takes every message; at
// capacity only a note-off that may end a sounding note: the first of its channel and pitch
// since the last note-on of that channel and pitch it took. A note-off refused thus follows
// another of its channel and pitch with no note-on between, and ends nothing; a note-on refused
// is never heard, so its later note-off is harmless. Notes are told apart by channel and pitch,
// as the through output sends each note-off where its note-on went, whatever the channel of
// the melody selected meanwhile. Beyond its capacity the queue grows by at most one note-off
// per channel and pitch.
//
// Not locked: the queue calls it under its own mutex, for each message in arrival order.
class MidiQueueBound {
public:
    enum Kind { noteOn, noteOff, other };
    static constexpr size_t channels = 16;
    static constexpr size_t pitches = 128;
    // The most note-offs the queue takes beyond its capacity.
    static constexpr size_t notes = channels * pitches;

    explicit MidiQueueBound(size_t capacity) : capacity(capacity) {}
    // The kind of a message of this status (144 note-on, 128 note-off), channel (1..16), pitch
    // and velocity: a note-on without velocity is a note-off, a note outside the channels or
    // the pitches counts as other.
    static Kind kindOf(int status, int channel, int pitch, int velocity);
    // Whether a message may join the queue, which now holds size entries; when it may, it
    // counts as taken. channel and pitch matter only for a note.
    bool admit(size_t size, Kind kind, int channel, int pitch);
    // Forgets which notes were ended: for a queue that has run empty, as notes may have been
    // started around it since.
    void reset() { offTaken.reset(); }

private:
    size_t capacity;
    // Per channel and pitch: the last note of that channel and pitch taken was a note-off.
    std::bitset<notes> offTaken;
};
