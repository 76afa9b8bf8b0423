#pragma once

#include "NoteOnReceiver.h"

#include <cstdio>
#include <vector>

// How far notes lie from the melody player's pass deadlines: pass k is due k ticks after the
// first pass seen, and a note made by a pass (with no delay of its own) should leave at the
// deadline of the grid point it was meant for. Each note's deviation is its time minus that
// deadline, however late it came.
//
// Which point a note was meant for: a melody is a loop of notes, each told apart by its place
// in the picture and its duration, and each followed by the same note a fixed number of passes
// later; the run shows each note's successor and the passes to it (the most frequent of each).
// Each note of a melody goes to the point its loop puts it at, walked along from the melody's
// note before: the first point of its note on that walk that a late pass could still have
// played it at (less than catchUpMs and a tick before its time), else the latest one not more
// than half a tick after its time (no note comes early). So a note a tick late reads as a tick
// late. The notes walked over on the way never came: one missed for a point that fell
// catchUpMs or more before the melody's next note came was let go by a stall (skipped, by
// design); one whose point fell less than that before it is lost. A note whose point was
// played already, and which would come early for any later point of its note, is doubled.
// A melody's first note goes to the grid point nearest its time, or to one up to a catch-up
// before it when that leaves fewer of the melody's notes doubled or, of those, their median
// deviation less (that note came late). A note its loop cannot place (one whose note came
// only as the last of its melody) goes to the grid point nearest its time.
struct PassGrid {
    // notes in arrival order; the first is from the first pass seen.
    PassGrid(const std::vector<NoteOnArrival>& notes, double tickMs);
    void print(std::FILE* out) const;

    // How late a melody pass may still play a point it missed.
    static constexpr double catchUpMs = 100;

    double tickMs;
    size_t notes = 0;
    size_t byLoop = 0;      // notes placed by their melody's loop
    size_t byTime = 0;      // notes placed at the grid point nearest their time
    size_t skipped = 0;     // notes missed for points that fell catchUpMs or more before the next
    size_t lost = 0;        // notes missed for points that fell less than that before the next
    size_t doubled = 0;     // notes that came again for a point already played
    long passesSpanned = 0; // from the first pass seen to the last, both counted
    double anchorMs = 0;    // the first pass's time after the first note
    double seconds = 0;     // from the first note to the last
    // Of the notes placed (the doubled left out):
    double medianAbsMs = 0, p99AbsMs = 0, maxAbsMs = 0;
    double meanMs = 0, firstMeanMs = 0, lastMeanMs = 0; // all, first 10 s, last 10 s
    double driftMsPerMinute = 0; // slope of the least-squares line through the deviations
    double driftTotalMs = 0;     // that slope over the run
    double p99AboutTrendMs = 0;  // |deviation from that line|: the jitter without the drift
};
