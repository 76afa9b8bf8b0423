#pragma once

class Melody;

// The 128-slot drum cycle.
class DrumKit {
public:
    int position = 0; // the last slot of the cycle that fired, 0..127

    static const int maxDrumTypes = 57;

    // The drum types, each a General MIDI percussion note, in configured order.
    static inline int drumTypes[maxDrumTypes] = {};
    static inline int numDrumTypes = 0;

    // Takes the melody out of the cycle. The cycle holds no melodies yet.
    void remove(Melody* /*m*/) {}

    // The drum type at index, counted round the table (also from below); 0 when there are none.
    static int getDrumType(int index) {
        if (numDrumTypes <= 0)
            return 0;
        return drumTypes[((index % numDrumTypes) + numDrumTypes) % numDrumTypes];
    }
};
