/*
 * Holds one melody note and formats scale steps for display. noteString takes the step count from
 * Scale, so its text follows whichever tuning is installed.
 */
#include "Note.h"

#include "Scale.h"

#include <cmath>
#include <cstdio>

Note::Note(ofVec3f pt, int note, int velo, int synlev, int dur)
    : note(note), velo(velo), synlev(synlev), dur(dur), pt(pt) {}

float Note::distance(ofVec3f p) const {
    float dx = p.x - pt.x, dy = p.y - pt.y, dz = p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string Note::noteString(int step) {
    char buffer[20];
    static const char* const names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (step < 0) {
        std::snprintf(buffer, sizeof buffer, "P");
        return buffer;
    }
    int steps = Scale::getNumNotes();
    // Example: with 12 steps, step 61 gives octave 5 and remainder 1, so "5C#". With 19 steps,
    // step 55 gives octave 2 and remainder 17, digit 'H', so "2/H".
    int octave = step / steps, r = step % steps;
    if (steps == 12)
        std::snprintf(buffer, sizeof buffer, "%i%s", octave, names[r]);
    else if (r <= 35)
        std::snprintf(buffer, sizeof buffer, "%i/%c", octave, digits[r]);
    else
        std::snprintf(buffer, sizeof buffer, "%i/-", octave);
    return buffer;
}
