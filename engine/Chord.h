#pragma once

#include "platform/ofxIniSettings.h"

#include <list>

// The chord table: for each root pitch class 0..11 (0 = C), the pitch classes that sound when a
// melody in a chord mode plays a note on that root.
//
// Threads: init runs on the main thread at start-up, before the melody player thread exists;
// afterwards the table is only read, so no lock guards it.
class Chord {
public:
    virtual ~Chord();

    // Absolute pitch classes 0..11 of the chord on each root, ascending, each at most once.
    static std::list<int> chords[12];

    // Fills the table from the keys "chord0" to "chord11". Position j of a key's first twelve
    // characters adds pitch class j unless it is "0" or "."; a key shorter than twelve
    // characters, empty or absent gives the root alone. Replaces what the table held.
    static void init(ofxIniSettings& settings);
};

// Writes the offsets (0..23 above the octave base) of a chord's tones, in playing order for
// the ChordMode mode, into out (room for 12), and returns how many it wrote. Pitch classes
// below root sound an octave up. 1 Up walks the chord upward, 2 Down downward, 3 Random plays
// the Up offsets shuffled; any other mode writes nothing.
int chordToArray(const std::list<int>& chord, int* out, int root, int mode);

// Shuffles the first count entries of values in place (Fisher-Yates, drawing from ofRandom).
void permutate(int* values, int count);
