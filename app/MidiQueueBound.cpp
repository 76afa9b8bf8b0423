/*
 * Sorts each MIDI message into a note-on, a note-off or other, and decides from the queue's size
 * and one bit per channel and pitch whether the queue takes it; kindOf yields the kind that admit
 * works from.
 */
#include "MidiQueueBound.h"

#include "platform/ofxMidiMessage.h"

namespace {
size_t noteIndex(int channel, int pitch) {
    // Channels count from 1, so channel 1 pitch 60 maps to 60 and channel 2 pitch 60 to 188.
    return static_cast<size_t>(channel - 1) * MidiQueueBound::pitches + static_cast<size_t>(pitch);
}
} // namespace

MidiQueueBound::Kind MidiQueueBound::kindOf(int status, int channel, int pitch, int velocity) {
    if (channel < 1 || channel > static_cast<int>(channels) || pitch < 0 ||
        pitch >= static_cast<int>(pitches))
        return other;
    if (status == MIDI_NOTE_OFF || (status == MIDI_NOTE_ON && velocity == 0))
        return noteOff;
    return status == MIDI_NOTE_ON ? noteOn : other;
}

bool MidiQueueBound::admit(size_t size, Kind kind, int channel, int pitch) {
    bool full = size >= capacity;
    if (kind == other)
        return !full;
    size_t note = noteIndex(channel, pitch);
    if (kind == noteOn) {
        if (full)
            return false;
        offTaken[note] = false;
        return true;
    }
    // At capacity, a second note-off of one note with no note-on between is refused; any other
    // note-off sets the bit.
    if (full && offTaken[note])
        return false;
    offTaken[note] = true;
    return true;
}
