/*
 * Keeps per-pitch and per-channel counts of the note-ons written to an output queue. admit updates
 * these counts and decides from them, and from the bounded reserve, whether a message may take the
 * queue's room.
 */
#include "ofxMidiSoundingNotes.h"

#include "ofxMidiMessage.h"

#include <algorithm>

bool ofxMidiSoundingNotes::admit(const unsigned char* message, size_t size, size_t bytes,
                                 size_t free) {
    if (bytes > free)
        return false;
    // Only a whole channel message of three bytes starts or ends a note.
    bool channelMessage = size == 3 && message[1] < 0x80 && message[2] < 0x80;
    int kind = channelMessage ? message[0] & 0xF0 : 0;
    size_t channel = channelMessage ? message[0] & 0x0F : 0;
    // This is the flat index for channel and pitch; for example, status 0x93 with pitch 60 gives 3
    // * 128 + 60 = 444.
    size_t note = channelMessage ? channel * pitches + message[1] : 0;
    bool starts = kind == MIDI_NOTE_ON && message[2] > 0;
    bool ends = kind == MIDI_NOTE_OFF || (kind == MIDI_NOTE_ON && message[2] == 0);
    // Ending a sounding note returns before the reserve check, because room was already kept for
    // it; it only needs bytes <= free.
    if (ends && notes[note] > 0) {
        --notes[note];
        --soundingOn[channel];
        --total;
        return true;
    }
    // An all-notes-off is given reserved room only while its channel is not already ended; a
    // repeated one falls through and must fit beyond the reserve.
    if (kind == MIDI_CONTROL_CHANGE && message[1] == allNotesOff && !ended[channel]) {
        endChannel(channel);
        return true;
    }
    if (free - bytes < reserve(starts, channel))
        return false;
    if (starts) {
        ++notes[note];
        ++soundingOn[channel];
        ++total;
        ended[channel] = false;
    }
    return true;
}

size_t ofxMidiSoundingNotes::reserve(bool starting, size_t channel) const {
    // This counts the channels that still need an all-notes-off, plus the channel a note-on would
    // reopen; for example, with 2 channels ended and no note starting, that is 14.
    size_t allOffs = channels - ended.count() + (starting && ended[channel] ? 1 : 0);
    // Suppose 5 notes are sounding, 14 all-offs are needed and endingBytes is 8: the reserve is (5
    // + 14) * 8 = 152, capped at maxReserve.
    return std::min((total + (starting ? 1 : 0) + allOffs) * endingBytes, maxReserve);
}

void ofxMidiSoundingNotes::endChannel(size_t channel) {
    for (size_t pitch = 0; pitch < pitches; ++pitch)
        notes[channel * pitches + pitch] = 0;
    total -= soundingOn[channel];
    soundingOn[channel] = 0;
    ended[channel] = true;
}
