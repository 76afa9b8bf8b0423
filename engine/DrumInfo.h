#pragma once

// The drum part of one melody: which drum type it strikes and how often in every beat cycle.
class DrumInfo {
public:
    bool hit = false;  // set by a sounding hit; the frame flashes the melody and clears it
    int hits = 0;      // hits per cycle
    int typeIndex = 0; // index into DrumKit::drumTypes
};
