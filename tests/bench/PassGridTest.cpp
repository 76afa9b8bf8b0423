#include "support/PassGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
// Two melodies played on a grid of tickMs from time 0 for 400 passes, stamped as the
// receiver stamps them: the first a loop of twelve notes one pass each, the second a loop of
// six notes 2, 1, 3, 2, 1 and 2 passes apart (notes on passes 0, 2, 3, 6, 8 and 9 of each 11),
// its third note followed by a rest of one pass. A note is told apart by its place in the
// picture and its duration.
class Played {
public:
    explicit Played(double tickMs) : tickMs(tickMs) {
        add(1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        add(2, {2, 1, 3, 2, 1, 2});
    }

    // The note of the melody at that pass comes ms late.
    void late(int melody, long pass, double ms) { at(melody, pass)->atNs += nsOf(ms); }
    // Every note from that pass on comes ms late.
    void lateFrom(long pass, double ms) {
        for (NoteOnArrival& note : notes)
            if (note.atNs >= nsOf(pass * tickMs))
                note.atNs += nsOf(ms);
    }
    void drop(int melody, long pass) { notes.erase(at(melody, pass)); }
    // The note of the melody at that pass comes twice.
    void twice(int melody, long pass) {
        auto note = at(melody, pass);
        notes.insert(note + 1, *note);
    }
    // The player stalls from fromMs until toMs, then plays in one pass the points it missed
    // that fell less than 100 ms before, in order, and its own; older points are skipped.
    void stall(double fromMs, double toMs) {
        for (size_t i = 0; i < notes.size();) {
            double ms = notes[i].atNs / 1e6;
            if (ms < fromMs || ms >= toMs) {
                ++i;
            } else if (toMs - ms >= 100) {
                notes.erase(notes.begin() + long(i));
            } else {
                notes[i++].atNs = nsOf(toMs);
            }
        }
    }
    // The same stall on a player that plays only its own point, the latest not after toMs.
    void stallPlayingOnlyItsOwnPoint(double fromMs, double toMs) {
        double own = std::floor(toMs / tickMs) * tickMs;
        for (size_t i = 0; i < notes.size();) {
            double ms = notes[i].atNs / 1e6;
            if (ms < fromMs || ms >= toMs)
                ++i;
            else if (ms == own)
                notes[i++].atNs = nsOf(toMs);
            else
                notes.erase(notes.begin() + long(i));
        }
    }
    // The notes in arrival order.
    std::vector<NoteOnArrival> arrivals() const {
        std::vector<NoteOnArrival> sorted = notes;
        std::stable_sort(
            sorted.begin(), sorted.end(),
            [](const NoteOnArrival& a, const NoteOnArrival& b) { return a.atNs < b.atNs; });
        return sorted;
    }

    const double tickMs;

private:
    static int64_t nsOf(double ms) { return std::llround(ms * 1e6); }

    // passes: how many passes each note of the loop lasts.
    void add(int melody, const std::vector<long>& passes) {
        size_t j = 0;
        for (long pass = 0; pass < 400; pass += passes[j], j = (j + 1) % passes.size()) {
            float duration = float(std::min(passes[j] - 1, 1L) * tickMs);
            notes.push_back(
                {nsOf(pass * tickMs), melody, duration, float(j + 1) / 100, float(melody) / 10});
        }
        std::stable_sort(
            notes.begin(), notes.end(),
            [](const NoteOnArrival& a, const NoteOnArrival& b) { return a.atNs < b.atNs; });
    }
    std::vector<NoteOnArrival>::iterator at(int melody, long pass) {
        int64_t ns = nsOf(pass * tickMs);
        auto found = std::find_if(notes.begin(), notes.end(), [&](const NoteOnArrival& n) {
            return n.melody == melody && n.atNs == ns;
        });
        EXPECT_NE(found, notes.end()) << "no note of melody " << melody << " at pass " << pass;
        return found;
    }

    std::vector<NoteOnArrival> notes;
};

// Each note is measured against the point it was meant for, however late it came; the notes
// that never came are told apart by how long before their melody's next note their point fell
// (100 ms or more: skipped by a stall, by design; less: lost), and a note that came twice is
// counted as doubled, never as the one lost beside it.
TEST(PassGrid, MeasuresEachNoteAgainstItsOwnPointAndCountsMissingNotesApart) {
    const struct {
        const char* name;
        double tickMs;
        std::function<void(Played&)> change;
        double maxAbsMs;
        size_t lost, skipped, doubled;
    } cases[] = {
        {"on time", 10, [](Played&) {}, 0, 0, 0, 0},
        {"a note a whole tick late", 10, [](Played& p) { p.late(1, 200, 10); }, 10, 0, 0, 0},
        {"a note 60 ms late at a 100 ms tick", 100, [](Played& p) { p.late(1, 200, 60); }, 60, 0, 0,
         0},
        {"a note 1.5 ticks late", 10, [](Played& p) { p.late(2, 204, 15); }, 15, 0, 0, 0},
        {"a note before a rest a tick late", 10, [](Played& p) { p.late(2, 201, 10); }, 10, 0, 0,
         0},
        {"a melody's last note a tick late, nothing after it to tell", 10,
         [](Played& p) { p.late(1, 399, 10); }, 0, 0, 0, 0},
        {"every note after the first pass 4 ms late", 10, [](Played& p) { p.lateFrom(1, 4); }, 4, 0,
         0, 0},
        {"the first pass 3 ms late", 10,
         [](Played& p) {
             p.late(1, 0, 3);
             p.late(2, 0, 3);
         },
         3, 0, 0, 0},
        {"a note lost", 10, [](Played& p) { p.drop(1, 200); }, 0, 1, 0, 0},
        {"a note doubled", 10, [](Played& p) { p.twice(2, 204); }, 0, 0, 0, 1},
        {"a note lost and another doubled", 10,
         [](Played& p) {
             p.drop(1, 200);
             p.twice(1, 205);
         },
         0, 1, 0, 1},
        {"a pass 35 ms late that plays the points it missed", 10,
         [](Played& p) { p.stall(2000, 2035); }, 35, 0, 0, 0},
        {"a pass 35 ms late that plays only its own point", 10,
         [](Played& p) { p.stallPlayingOnlyItsOwnPoint(2000, 2035); }, 5, 5, 0, 0},
        {"a stall of 150 ms, the points within 100 ms played late", 10,
         [](Played& p) { p.stall(2000, 2150); }, 90, 0, 9, 0},
        {"a stall of 150 ms on a player that plays only its own point", 10,
         [](Played& p) { p.stallPlayingOnlyItsOwnPoint(2000, 2150); }, 0, 14, 9, 0},
    };
    for (const auto& c : cases) {
        Played played(c.tickMs);
        c.change(played);
        std::vector<NoteOnArrival> notes = played.arrivals();
        PassGrid grid(notes, c.tickMs);
        EXPECT_NEAR(grid.maxAbsMs, c.maxAbsMs, 1e-6) << c.name;
        EXPECT_EQ(grid.lost, c.lost) << c.name;
        EXPECT_EQ(grid.skipped, c.skipped) << c.name;
        EXPECT_EQ(grid.doubled, c.doubled) << c.name;
        EXPECT_EQ(grid.byLoop + grid.byTime + grid.doubled, notes.size()) << c.name;
        EXPECT_EQ(grid.byTime, 2u) << c.name << ": only each melody's last note by its time alone";
    }
}

// A melody whose first note came late, with the note after it on time: that note reads as
// late, the others as on time.
TEST(PassGrid, AMelodyWhoseFirstNoteCameLateIsPlacedByTheOthers) {
    Played played(10);
    played.late(2, 0, 15);
    PassGrid grid(played.arrivals(), 10);
    EXPECT_NEAR(grid.maxAbsMs, 15, 1e-6);
    EXPECT_NEAR(grid.medianAbsMs, 0, 1e-6);
    EXPECT_EQ(grid.doubled, 0u);
    EXPECT_EQ(grid.lost, 0u);
}
} // namespace
