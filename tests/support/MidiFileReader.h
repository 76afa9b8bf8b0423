#pragma once

#include <cstdint>
#include <string>
#include <vector>

using MidiFileBytes = std::vector<std::uint8_t>;

// The whole content of a file; empty when it cannot be read.
MidiFileBytes readFileBytes(const std::string& path);

// One track event of a Standard MIDI File: its delta in ticks and its bytes after the delta.
struct MidiTrackEvent {
    int delta;
    MidiFileBytes bytes;
    bool operator==(const MidiTrackEvent& other) const {
        return delta == other.delta && bytes == other.bytes;
    }
};

// A Standard MIDI File of one track, read the way a sequencer reads it: the header chunk and
// the track chunk with each event's variable-length delta. Events are read by their status
// byte (no running status); meta events by their length.
struct MidiFileReader {
    // False, with `error` saying why, when the bytes are no such file.
    bool parse(const MidiFileBytes& file);

    int format = -1, tracks = -1, division = -1;
    std::vector<MidiTrackEvent> events;
    std::string error;
};
