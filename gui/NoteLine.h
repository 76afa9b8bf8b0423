#pragma once

class Melody;

// The staff view of a melody. Until it is supported it takes and draws nothing.
//
// Threads: main thread. The frame hands it the solo and the selected melody while it copies the
// melodies under appLock (copyMelody), and has it draw what it took with no lock held (draw).
class NoteLine {
public:
    void copyMelody(const Melody& /*melody*/, int /*color*/, int /*secondColor*/) {}
    void draw() {}
};
