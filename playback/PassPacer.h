#pragma once

#include <cstdint>

// Paces the passes of a timing thread against absolute deadlines: each pass is due one step
// after the previous one was due, so a pass that starts late does not move the ones after
// it and the passes never drift from the clock. A pass that ends more than a step behind its
// own deadline (a stall) lets the next one start at once, and the grid is anchored there.
//
// Threads: owned and used by one timing thread.
class PassPacer {
public:
    // firstPass: when the first pass is due, in microseconds of the program clock.
    explicit PassPacer(uint64_t firstPass) : due(firstPass) {}

    // After a pass that ended at now: when the next one is due, step microseconds (read
    // afresh by the caller for every pass) after the previous deadline, or now after a stall.
    uint64_t next(uint64_t step, uint64_t now) {
        due += step;
        if (now > due)
            due = now;
        return due;
    }

private:
    uint64_t due;
};
