#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A Standard MIDI File of format 0 with one track, every event on MIDI channel 1, 16 ticks per
// quarter note at 60 quarter notes per minute, 4/4, C major. The events are kept in memory in
// the order they are added and written out in one go.
//
// Every data byte is kept within 0..127: pitches, velocities and controller values are taken
// to the nearest end of that range, a program or controller number outside it is left out
// with its event. A delta below 0 counts as 0, one above what four bytes can hold as that
// largest value. Not shared: one export makes, fills and writes one object.
class MidiFile {
public:
    // "MThd", header length 6, format 0, one track, 16 ticks per quarter note, then "MTrk".
    static constexpr std::uint8_t header[] = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00,
                                              0x00, 0x00, 0x01, 0x00, 0x10, 0x4D, 0x54, 0x72, 0x6B};
    // 1,000,000 microseconds per quarter note.
    static constexpr std::uint8_t tempoEvent[] = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
    // C major.
    static constexpr std::uint8_t keySigEvent[] = {0x00, 0xFF, 0x59, 0x02, 0x00, 0x00};
    // 4/4, 48 MIDI clocks per metronome click, 8 thirty-second notes per quarter note.
    static constexpr std::uint8_t timeSigEvent[] = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x30, 0x08};
    // End of track, one tick after the last event.
    static constexpr std::uint8_t footer[] = {0x01, 0xFF, 0x2F, 0x00};
    // The largest delta a variable-length quantity of four bytes holds.
    static constexpr int maxDelta = 0x0FFFFFFF;

    void noteOn(int delta, int pitch, int velocity);
    void noteOff(int delta, int pitch);
    // These three come with delta 0.
    void progChange(int program);
    void controlChange(int controller, int value);
    // value 0..16383, 8192 = no bend.
    void pitchBend(int value);

    // Writes the file in one step (a temporary file renamed into place). False when it could
    // not be written: a file already there is left as it was.
    bool writeToFile(const std::string& name) const;

private:
    // The whole file as it is written.
    std::string bytes() const;
    void addDelta(int delta);
    void add(std::uint8_t byte) { track.push_back(byte); }

    // The added events' bytes, in order.
    std::vector<std::uint8_t> track;
};
