/*
 * Counts notes held per channel and pitch from raw three-byte messages, and sums numbers printed
 * after a given lead in text.
 */
#include "HeardNotes.h"

#include <array>
#include <sstream>

int notesLeftOn(const std::vector<MidiBytes>& heard) {
    std::array<std::array<int, 128>, 16> sounding{};
    for (const MidiBytes& m : heard) {
        // Other lengths, or a pitch above 127, are skipped, so the index stays inside the 128-wide
        // table.
        if (m.size() != 3 || m[1] > 127)
            continue;
        std::array<int, 128>& channel = sounding[m[0] & 0x0F];
        int kind = m[0] & 0xF0;
        if (kind == 0x90 && m[2] > 0)
            ++channel[m[1]];
        else if ((kind == 0x80 || kind == 0x90) && channel[m[1]] > 0)
            --channel[m[1]];
        else if (kind == 0xB0 && m[1] == 123)
            channel.fill(0);
    }
    int left = 0;
    for (const std::array<int, 128>& channel : sounding)
        for (int notes : channel)
            left += notes;
    return left;
}

uint64_t countsSaid(const std::string& text, const std::string& lead) {
    std::istringstream lines(text);
    uint64_t sum = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, lead.size(), lead) == 0)
            sum += std::stoull(line.substr(lead.size()));
    return sum;
}
