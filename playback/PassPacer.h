#pragma once

#include <cstdint>

// Paces the passes of a timing thread on a grid of absolute deadlines one step apart, so that
// a pass that starts late does not move the ones after it and the passes never drift from
// the clock. A stall never moves the grid and never brings its points in a burst: a pass
// that starts late stands for the latest point already due, and after a pass that ends past
// the next deadline the next pass is due at the first point not yet past. The points gone by
// without a pass are counted, so the caller can step its music through them without a sound.
// A new step starts its grid at the point of the last pass: only a change of the step moves
// the grid.
//
// Threads: owned and used by one timing thread.
class PassPacer {
public:
    // firstPass: when the first pass is due, in microseconds of the program clock.
    explicit PassPacer(uint64_t firstPass) : due(firstPass) {}

    // At the start of a pass at now: the pass stands for the latest point of the grid not
    // after now (point()). Returns how many points before it went by without a pass, those
    // the previous next() skipped included.
    uint64_t start(uint64_t now) {
        uint64_t missed = skipped;
        skipped = 0;
        if (gridStep > 0 && now >= due + gridStep) {
            uint64_t late = (now - due) / gridStep;
            due += late * gridStep;
            missed += late;
        }
        return missed;
    }

    // After a pass that ended at now: when the next one is due, step microseconds (read
    // afresh by the caller for every pass) after the point of the pass, or the first point
    // of that grid not before now when that one has passed.
    uint64_t next(uint64_t step, uint64_t now) {
        gridStep = step;
        due += step;
        if (now > due) {
            if (step == 0) {
                due = now;
            } else {
                uint64_t late = (now - due + step - 1) / step;
                due += late * step;
                skipped += late;
            }
        }
        return due;
    }

    // The point the current pass stands for (after start), or the next pass's deadline
    // (after next).
    uint64_t point() const { return due; }
    // The step of the grid, as last given to next; 0 before.
    uint64_t step() const { return gridStep; }

private:
    uint64_t due;
    uint64_t gridStep = 0;
    uint64_t skipped = 0;
};
