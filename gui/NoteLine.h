#pragma once

class Melody;

// The staff view of a melody. Until it is supported it draws nothing.
class NoteLine {
public:
    void drawMelody(Melody* /*melody*/, int /*color*/, int /*secondColor*/) {}
};
