#pragma once

#include <ostream>

// What one scheduled note carries, for comparing what a step or a drum hit handed over.
struct Scheduled {
    int channel, delay, duration, note, velocity;

    bool operator==(const Scheduled& o) const {
        return channel == o.channel && delay == o.delay && duration == o.duration &&
               note == o.note && velocity == o.velocity;
    }
};

// The channel number in hex: port in the high byte, MIDI channel in the low one.
inline std::ostream& operator<<(std::ostream& out, const Scheduled& s) {
    return out << "{ch " << std::hex << s.channel << std::dec << " at " << s.delay << " for "
               << s.duration << " note " << s.note << " velo " << s.velocity << "}";
}
