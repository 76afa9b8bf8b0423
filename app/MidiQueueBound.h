#pragma once

#include <bitset>
#include <cstddef>

// What a queue of MIDI input still takes. Below its capacity it takes every message; at
// capacity only a note-off that may end a sounding note: the first of its pitch since the
// last note-on of that pitch it took. A note-off refused thus follows another of its pitch with
// no note-on between, and ends nothing; a note-on refused is never heard, so its later note-off
// is harmless. Notes are told apart by pitch alone, as the through output plays them all on
// the current melody's channel. Beyond its capacity the queue grows by at most one note-off per
// pitch.
//
// Not locked: the queue calls it under its own mutex, for each message in arrival order.
class MidiQueueBound {
public:
    enum Kind { noteOn, noteOff, other };
    static constexpr size_t pitches = 128;

    explicit MidiQueueBound(size_t capacity) : capacity(capacity) {}
    // The kind of a message of this status (144 note-on, 128 note-off), pitch and velocity: a
    // note-on without velocity is a note-off, a note outside the pitches counts as other.
    static Kind kindOf(int status, int pitch, int velocity);
    // Whether a message may join the queue, which now holds size entries; when it may, it
    // counts as taken.
    bool admit(size_t size, Kind kind, int pitch);
    // Forgets which notes were ended: for a queue that has run empty, as notes may have been
    // started around it since.
    void reset() { offTaken.reset(); }

private:
    size_t capacity;
    // Per pitch: the last note of that pitch taken was a note-off.
    std::bitset<pitches> offTaken;
};
