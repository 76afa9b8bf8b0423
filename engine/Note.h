#pragma once

#include "platform/ofVec3f.h"

#include <string>

// One note of a melody's looping note list.
class Note {
public:
    Note(ofVec3f pt, int note, int velo, int synlev, int dur);

    // Distance from the note's point, taken with z = 0, to p.
    float distance(ofVec3f p) const;

    // Display text of a scale step ("P" for a rest, "5C#" in twelve steps, "2/H" in others).
    static std::string noteString(int step);

    int note;         // scale step; below 0 a rest
    int played = 0;   // pitch last sent; -1 in rests the edits insert
    int velo;         // 0..127 before dynamic, volume and echo rules
    int synlev;       // once ended, the next note waits for a beat position of this level
    int dur;          // ticks
    ofVec3f pt;       // source point in picture pixels
    int counter = -1; // -1 not started, above 0 ticks left, 0 ended
};
