#pragma once

#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "platform/ofUtils.h"

#include <string>

class Melody;

// The 128-slot drum cycle.
//
// Threads: tick runs on the drum player thread under appLock; the tables are filled at
// start-up before that thread starts and only read afterwards.
class DrumKit {
public:
    static const int maxDrumTypes = 57;
    static const int numSlots = 128;

    // The drum types, each a General MIDI percussion note, in configured order.
    static inline int drumTypes[maxDrumTypes] = {};
    static inline int numDrumTypes = 0;
    // The notes drum-mode melodies play, looked up by scale step.
    static inline int drumMelos[maxDrumTypes] = {};
    static inline int numDrumMelos = 0;

    // The drum types and the drum-mode note map from comma lists of note numbers (at most
    // maxDrumTypes each; the rest is ignored).
    static void initDrums(const std::string& text) { initTypes(text, drumTypes, numDrumTypes); }
    static void initMelos(const std::string& text) { initTypes(text, drumMelos, numDrumMelos); }
    static void initTypes(const std::string& text, int* table, int& count) {
        count = 0;
        for (const std::string& item : ofSplitString(text, ",", true, true))
            if (count < maxDrumTypes)
                table[count++] = ofToInt(item);
    }

    // Takes the melody out of the cycle. The cycle holds no melodies yet.
    void remove(Melody* /*m*/) {}
    // Gives the melody a drum state when it has none.
    static void mustHaveDrum(Melody* m) {
        if (!m->drumState)
            m->drumState = new DrumInfo();
    }
    // Puts the melody into the cycle as its hit count asks. The cycle holds no melodies yet.
    void assignDrum(Melody* /*m*/) {}
    // The drum keys of a melody; the cycle does not play melodies yet.
    void plusDrum(Melody* /*m*/) {}
    void minusDrum(Melody* /*m*/) {}
    void changeDrum(Melody* /*m*/) {}
    void incMelody(Melody* /*m*/) {}
    void decMelody(Melody* /*m*/) {}

    // Empties the cycle. It holds no melodies yet.
    void clear() {}

    // The drum type at index, counted round the table (also from below); 0 when there are none.
    static int getDrumType(int index) {
        if (numDrumTypes <= 0)
            return 0;
        return drumTypes[((index % numDrumTypes) + numDrumTypes) % numDrumTypes];
    }

    // Moves the cycle to the slot of phase (0 <= phase < 1 of the beat period). No melody has a
    // drum part yet, so the slots passed fire nothing.
    void tick(float phase, float /*volume*/, float /*offset*/, float /*period*/) {
        int target = static_cast<int>(phase * numSlots) % numSlots;
        position = target < 0 ? target + numSlots : target;
    }

    // The slot fired last, 0..127.
    int position = 0;
};
