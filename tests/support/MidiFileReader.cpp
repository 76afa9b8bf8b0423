/*
 * Reads a file's bytes and parses a one-track Standard MIDI File from them. parse checks the
 * 14-byte header chunk, takes format, track count and division from it, then requires one track
 * chunk whose declared length reaches exactly to the end of the bytes. It then walks the track
 * event by event, decoding each variable-length delta and sizing the event from its status byte,
 * and appends each event to events. Any mismatch puts a message in error and returns false, and
 * events appended before the failure stay in events.
 */
#include "MidiFileReader.h"

#include <fstream>
#include <iterator>

MidiFileBytes readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads until the end of the stream, so a stream that did not open yields an empty vector.
    return MidiFileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {
// Combines count bytes from at onward, most significant first: bytes 00 00 00 06 give 6. The
// caller keeps at + count within b.
unsigned bigEndian(const MidiFileBytes& b, size_t at, int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | b[at + i];
    return value;
}
} // namespace

bool MidiFileReader::parse(const MidiFileBytes& b) {
    // 22 bytes are the header chunk (14) plus a track chunk's 8-byte heading; the size check comes
    // first so that every fixed offset below stays in range.
    if (b.size() < 22 || std::string(b.begin(), b.begin() + 4) != "MThd" ||
        bigEndian(b, 4, 4) != 6) {
        error = "no header chunk of length 6";
        return false;
    }
    format = static_cast<int>(bigEndian(b, 8, 2));
    tracks = static_cast<int>(bigEndian(b, 10, 2));
    division = static_cast<int>(bigEndian(b, 12, 2));
    if (std::string(b.begin() + 14, b.begin() + 18) != "MTrk") {
        error = "no track chunk";
        return false;
    }
    size_t length = bigEndian(b, 18, 4);
    // Only one track chunk is read, so trailing bytes or a short track both fail: a length of 10
    // needs exactly 32 bytes.
    if (b.size() != 22 + length) {
        error = "track length " + std::to_string(length) + " in a file of " +
                std::to_string(b.size()) + " bytes";
        return false;
    }
    size_t at = 22;
    while (at < b.size()) {
        int delta = 0;
        // Seven bits per byte, a set high bit meaning another byte follows, and at most four
        // bytes: 0x81 0x00 gives 128.
        for (int i = 0;; ++i) {
            if (at >= b.size() || i == 4) {
                error = "bad delta";
                return false;
            }
            std::uint8_t byte = b[at++];
            delta = delta << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        if (at >= b.size()) {
            error = "event without status";
            return false;
        }
        std::uint8_t status = b[at];
        size_t size;
        if (status == 0xFF)
            size = at + 2 < b.size() ? 3 + b[at + 2] : b.size();
        else if ((status & 0xF0) == 0xC0)
            size = 2;
        else if (status & 0x80)
            size = 3;
        else {
            error = "running status";
            return false;
        }
        if (at + size > b.size()) {
            error = "event beyond the track";
            return false;
        }
        events.push_back({delta, MidiFileBytes(b.begin() + at, b.begin() + at + size)});
        at += size;
    }
    return true;
}
