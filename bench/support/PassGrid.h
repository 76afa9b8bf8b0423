#pragma once

#include "Aims.h"
#include "NoteOnReceiver.h"

#include <cstdio>
#include <vector>

// How far notes lie from the melody player's pass deadlines: pass k is due k ticks after the
// first pass seen, and a note made by a pass (with no delay of its own) should leave at the
// deadline of the grid point it was meant for. Each note's deviation is its time minus that
// deadline, however late it came. The grid lies at the first note, or before it at the
// earliest notes when they came sooner (no note comes early); the first note's point is the
// origin of its passes.
//
// Which point a note was meant for: a melody is a loop of notes, each told apart by its place
// in the picture and its duration, and each followed by the same note the same number of
// passes later. The run shows each note's successor and the passes to it: known when the most
// frequent pair of them came at least twice. A note's own point is the grid point nearest its
// time; going back from the melody's last note, each note's point is the earlier of its own
// and the one its loop puts it at, the passes to the melody's next note before that note's
// point. So a note is never placed later than its time allows, nor later than the note after
// it allows: a note a tick late, with the note after it on time, reads as a tick late. A note
// with no known successor (the last of its melody, or one seen once), or one its loop would
// make later than catchUpMs and a tick (a note of the picture twice in the loop), is placed by
// its own point alone.
//
// When a melody's next note is not the successor of its note before, the notes of the loop
// between the two never came. One missed for a point that the first pass at or after it
// sounded catchUpMs or more after (the first note of any melody meant for that point or a
// later one) was let go by a stall (skipped, by design); one whose point a pass sounded less
// than that after is lost. A note that comes again
// right after itself, sooner than its loop brings it round (or within a pass, when the loop is
// not known), is doubled and left out.
struct PassGrid {
    // notes in arrival order; the first is from the first pass seen.
    PassGrid(const std::vector<NoteOnArrival>& notes, double tickMs);
    void print(std::FILE* out) const;
    // The aims of every run: no note lost or doubled.
    void judgeNotes(Aims& aims) const;
    // The timing aims of a run beside no more than the machine's own load: the median of the
    // |deviations| within 0.5 ms, their 99th percentile within 2 ms, a drift of at most 1 ms
    // over 10 minutes.
    void judgeTiming(Aims& aims) const;

    // How late a melody pass may still play a point it missed.
    static constexpr double catchUpMs = 100;

    double tickMs;
    size_t notes = 0;
    size_t byLoop = 0;      // notes whose point their loop also gave
    size_t byTime = 0;      // notes placed by their own point alone
    size_t skipped = 0;     // notes missed for points no pass sounded within catchUpMs after
    size_t lost = 0;        // notes missed for points a pass sounded less than that after
    size_t doubled = 0;     // notes that came again for a point already played
    long passesSpanned = 0; // from the first pass a note was meant for to the last, both counted
    double anchorMs = 0;    // the grid's time after the first note's point, 0 or less
    double seconds = 0;     // from the first note to the last
    // Of the notes placed (the doubled left out):
    double medianAbsMs = 0, p99AbsMs = 0, maxAbsMs = 0;
    double meanMs = 0, firstMeanMs = 0, lastMeanMs = 0; // all, first 10 s, last 10 s
    double driftMsPerMinute = 0; // slope of the least-squares line through the deviations
    double driftTotalMs = 0;     // that slope over the run
    double p99AboutTrendMs = 0;  // |deviation from that line|: the jitter without the drift
};
