#pragma once

#include "NoteOnReceiver.h"

#include <cstdio>
#include <vector>

// How far notes lie from the melody player's pass deadlines: pass k is due k ticks after the
// first pass seen, and a note made by a pass (with no delay of its own) should leave at its due
// time. Each note's deviation is its time minus the deadline of the pass it belongs to.
//
// The grid is anchored on the first pass seen, its time taken as the median over the notes of
// the first ten passes of how far each lies from its place counted from the first note: one
// late note at the start does not shift every deviation.
//
// Which pass a note belongs to: a melody's note of d ticks (its duration over the tick, legato
// 1) is followed by the melody's next note d + 1 passes later, so once a melody's first note
// is placed its later notes are counted onto their passes, through stalls and drift alike. A
// first note, one after a duration of no whole number of ticks, or one that the count puts
// more than half a tick off its neighbours (its melody skipped a note whose grid point a stall
// let pass) goes to the grid point nearest its time once the deviation of the notes just
// before is taken off: that follows a slow drift, but takes a note more than half a tick off
// its neighbours for another pass's.
struct PassGrid {
    // notes in arrival order; the first is from the first pass seen.
    PassGrid(const std::vector<NoteOnArrival>& notes, double tickMs);
    void print(std::FILE* out) const;

    double tickMs;
    size_t notes = 0;
    size_t counted = 0;     // notes placed by their melody's count of passes
    long passesSpanned = 0; // from the first pass seen to the last, both counted
    double anchorMs = 0;    // the first pass's time after the first note
    double seconds = 0;     // from the first note to the last
    double medianAbsMs = 0, p99AbsMs = 0, maxAbsMs = 0;
    double meanMs = 0, firstMeanMs = 0, lastMeanMs = 0; // all, first 10 s, last 10 s
    double driftMsPerMinute = 0; // slope of the least-squares line through the deviations
    double driftTotalMs = 0;     // that slope over the run
    double p99AboutTrendMs = 0;  // |deviation from that line|: the jitter without the drift
};
