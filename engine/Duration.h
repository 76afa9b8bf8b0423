#pragma once

class Melody;
class Note;
class ofxIniSettings;

// The duration rule: a note lasts as many ticks as the distance from the previous outline
// point, times a scale chosen by how many notes the melody has, so that short and long
// melodies loop in comparable times. Configured once at start-up, then only read (no lock).
class NoteDuration {
public:
    virtual ~NoteDuration() = default;

    // Reads "dscale.short", "dscale.medium", "dscale.long", "cnt.short", "cnt.medium" and
    // "cnt.long", and prints the three scales.
    virtual void init(ofxIniSettings& settings);
    // Sets note's duration from its distance to previous, never below 0, and returns it.
    virtual int setDuration(Note* note, Note* previous, float scale);
    virtual float getDurationScale(Melody* melody);

    // Every note gets its distance from the note before it; the first is timed from the last,
    // as the outline is closed.
    void assignDurations(Melody* melody);

    float dscaleShort = 2.0f;
    float dscaleMedium = 1.0f;
    float dscaleLong = 0.2f;
    int cntShort = 20;
    int cntMedium = 50;
    int cntLong = 200;
};
