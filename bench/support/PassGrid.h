#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// How far notes lie from the melody player's pass deadlines: pass k is due k ticks after the
// first pass, and a note made by a pass (with no delay of its own) should leave at its due
// time. Each note's deviation is its time minus the deadline of the pass it belongs to.
//
// The pass of a note is the grid point nearest its time once the deviation of the notes just
// before is taken off, so a slow drift is followed over any number of ticks; a single note
// later than half a tick beyond its neighbours is counted with the next pass. A stall that
// holds the passes back by whole ticks therefore looks like passes without notes: the longest
// silence between notes tells whether there was one.
struct PassGrid {
    // times: steady clock, ns, in arrival order; the first is the first pass seen.
    PassGrid(const std::vector<int64_t>& times, double tickMs);
    void print(std::FILE* out) const;

    double tickMs;
    size_t notes = 0;
    long passesWithNotes = 0;
    long passesSpanned = 0; // from the first pass seen to the last, both counted
    double seconds = 0;     // from the first note to the last
    double medianAbsMs = 0, p99AbsMs = 0, maxAbsMs = 0;
    double meanMs = 0, firstMeanMs = 0, lastMeanMs = 0; // all, first 10 s, last 10 s
    double driftMsPerMinute = 0; // slope of the least-squares line through the deviations
    double driftTotalMs = 0;     // that slope over the run
    double p99AboutTrendMs = 0;  // |deviation from that line|: the jitter without the drift
    double longestGapMs = 0;     // between consecutive notes
    long gapsOverTicks = 0;      // silences longer than one and a half ticks
};
