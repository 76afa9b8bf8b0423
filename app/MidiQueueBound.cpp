#include "MidiQueueBound.h"

#include "platform/ofxMidiMessage.h"

MidiQueueBound::Kind MidiQueueBound::kindOf(int status, int pitch, int velocity) {
    if (pitch < 0 || pitch >= static_cast<int>(pitches))
        return other;
    if (status == MIDI_NOTE_OFF || (status == MIDI_NOTE_ON && velocity == 0))
        return noteOff;
    return status == MIDI_NOTE_ON ? noteOn : other;
}

bool MidiQueueBound::admit(size_t size, Kind kind, int pitch) {
    bool full = size >= capacity;
    if (kind != noteOff) {
        if (full)
            return false;
        if (kind == noteOn)
            offTaken[pitch] = false;
        return true;
    }
    if (full && offTaken[pitch])
        return false;
    offTaken[pitch] = true;
    return true;
}
