/*
 * Collects MIDI events as bytes in track. Each event method appends a variable-length delta and
 * then a status byte for channel 1 with its data bytes; program, controller and bend events always
 * use delta 0. bytes() wraps the track in the fixed header, a big-endian track length and the
 * fixed meta events and footer, and writeToFile hands the result to ofReplaceFile.
 */
#include "MidiFile.h"

#include "platform/ofFileUtils.h"

#include <algorithm>

namespace {
std::uint8_t dataByte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

bool isDataByte(int value) {
    return value >= 0 && value <= 127;
}

template <size_t N> void append(std::string& out, const std::uint8_t (&bytes)[N]) {
    out.append(reinterpret_cast<const char*>(bytes), N);
}
} // namespace

void MidiFile::addDelta(int delta) {
    unsigned value = static_cast<unsigned>(std::clamp(delta, 0, maxDelta));
    // Seven bits a byte, the most significant group first, the top bit on all but the last.
    int shift = 21;
    // Skips the empty high groups: delta 200 stops at shift 7 and comes out as 0x81 0x48, and
    // delta 0 leaves the loop at once and gives the single byte 0x00.
    while (shift > 0 && (value >> shift) == 0)
        shift -= 7;
    for (; shift > 0; shift -= 7)
        add(static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F)));
    add(static_cast<std::uint8_t>(value & 0x7F));
}

void MidiFile::noteOn(int delta, int pitch, int velocity) {
    addDelta(delta);
    track.insert(track.end(), {0x90, dataByte(pitch), dataByte(velocity)});
}

void MidiFile::noteOff(int delta, int pitch) {
    addDelta(delta);
    track.insert(track.end(), {0x80, dataByte(pitch), 0x00});
}

void MidiFile::progChange(int program) {
    if (!isDataByte(program))
        return;
    track.insert(track.end(), {0x00, 0xC0, static_cast<std::uint8_t>(program)});
}

void MidiFile::controlChange(int controller, int value) {
    if (!isDataByte(controller))
        return;
    track.insert(track.end(), {0x00, 0xB0, static_cast<std::uint8_t>(controller), dataByte(value)});
}

void MidiFile::pitchBend(int value) {
    value = std::clamp(value, 0, 16383);
    // The low seven bits come first, then the high seven, so 8192 gives 0x00 0x40.
    track.insert(track.end(), {0x00, 0xE0, static_cast<std::uint8_t>(value & 0x7F),
                               static_cast<std::uint8_t>((value >> 7) & 0x7F)});
}

std::string MidiFile::bytes() const {
    // The chunk length counts everything after it. With no events it is 7 + 6 + 8 + 4 = 25,
    // written as 00 00 00 19.
    size_t length =
        sizeof tempoEvent + sizeof keySigEvent + sizeof timeSigEvent + track.size() + sizeof footer;
    std::string out;
    append(out, header);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((length >> shift) & 0xFF));
    append(out, tempoEvent);
    append(out, keySigEvent);
    append(out, timeSigEvent);
    out.append(track.begin(), track.end());
    append(out, footer);
    return out;
}

bool MidiFile::writeToFile(const std::string& name) const {
    return ofReplaceFile(name, bytes());
}
