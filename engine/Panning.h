#pragma once

// The stereo panning state. Until the panning is supported it stays off and neutral.
class Panning {
public:
    // Pan of a point at x, y (fractions of the picture), -1 left .. 1 right.
    float getPan(float /*x*/, float /*y*/) { return 0; }
    // Velocity change of a note at x, y.
    float getAttenuation(float /*x*/, float /*y*/) { return 0; }

    bool enabled = false;
};

// The one panning state of the process.
extern Panning panning;
