#pragma once

#include <algorithm>
#include <cstdint>

// How long after its moment a timing thread that woke late still plays a point or a drum hit
// it missed, in microseconds: older ones (a stall, a suspend) are passed over, never played
// all at once. The same for the melodies and the drums, so that they stay together.
constexpr uint64_t timingCatchUp = 100 * 1000;

// Paces the passes of a timing thread on a grid of absolute deadlines one step apart, so that
// a pass that starts late does not move the ones after it and the passes never drift from
// the clock. A pass that starts late stands for the latest point already due, and is told of
// the points before it that went by without a pass: those that fell less than catchUp before
// it, to be played late, in order, so that a short delay loses none; and the older ones (a
// stall, a suspend), to be counted through without a sound, so that a stall never brings
// them in a burst. After a pass that ends past the next deadline the next pass is due at once
// when the latest point gone by fell less than catchUp ago, else at the first point not yet
// past. A new step starts its grid at the point of the last pass: only a change of the step
// moves the grid.
//
// Threads: owned and used by one timing thread.
class PassPacer {
public:
    // The points before a pass that went by without one, oldest first: `silent` ones, then
    // `late` ones, the latest `late` points before the pass's own.
    struct Missed {
        uint64_t silent = 0;
        uint64_t late = 0;
    };

    // firstPass: when the first pass is due; catchUp: how long after its point a pass may
    // still play a point it missed; both in microseconds of the program clock.
    PassPacer(uint64_t firstPass, uint64_t catchUp) : due(firstPass), catchUp(catchUp) {}

    // At the start of a pass at now: the pass stands for the latest point of the grid not
    // after now (point()). Returns the points before it that went by without a pass, those
    // the previous next() let go by included.
    Missed start(uint64_t now) {
        uint64_t missed = skipped;
        skipped = 0;
        if (gridStep > 0 && now >= due + gridStep) {
            uint64_t late = (now - due) / gridStep;
            due += late * gridStep;
            missed += late;
        }
        // Missed point k (1 the latest) fell now - (due - k * gridStep) ago.
        uint64_t recent = 0;
        if (gridStep > 0 && due + catchUp > now)
            recent = std::min(missed, (due + catchUp - now - 1) / gridStep);
        return {missed - recent, recent};
    }

    // After a pass that ended at now: when the next one is due, step microseconds (read
    // afresh by the caller for every pass) after the point of the pass; when that has passed,
    // at once if the latest point gone by fell less than catchUp ago, else at the first point
    // of that grid not before now.
    uint64_t next(uint64_t step, uint64_t now) {
        gridStep = step;
        due += step;
        if (now <= due)
            return due;
        if (step == 0) {
            due = now;
        } else if ((now - due) % step >= catchUp) {
            uint64_t late = (now - due + step - 1) / step;
            due += late * step;
            skipped += late;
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
    uint64_t catchUp;
    uint64_t gridStep = 0;
    uint64_t skipped = 0;
};
