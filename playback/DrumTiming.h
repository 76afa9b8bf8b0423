#pragma once

// What the drum player asks of the application object, which implements it: the drum timing
// offset in ms, read on the drum player thread from the tempo's atomics.
class DrumTiming {
public:
    virtual float getDrumOffset() = 0;

protected:
    ~DrumTiming() = default;
};
