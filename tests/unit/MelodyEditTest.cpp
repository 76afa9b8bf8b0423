/*
 * Checks how Melody edits reshape its notes: merging, reducing and splitting notes, adding and
 * removing rests, moving and picking notes, key handling, stored history, setters and the shape
 * stamp. melodyOf builds each melody from a table of steps and durations, placing note i at x 10 i
 * with velocity 20 + i, so copied notes can be traced. Most tests run a table, one fresh melody
 * per case. Edits read process-wide settings in Analyzer, Melody and MidiOut; cases set these
 * before building, and the fixture resets them around each test. After an edit, most cases check
 * that the cached totalDur still equals a fresh sum of durations.
 */
#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "engine/NoteSplitter.h"
#include "platform/ofKeys.h"
#include "platform/ofRandom.h"
#include "playback/MidiOut.h"
#include "support/OscLoopback.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A note of a test melody: its scale step (below 0 a rest) and duration.
struct N {
    int step;
    int dur;
};

// Note i stands at (10 i, 100) with velocity 20 + i, so copies of it can be told apart.
std::unique_ptr<Melody> melodyOf(const std::vector<N>& spec, int currentIdx = 0) {
    // The move and pause-message cases compute positions against this 400 by 508 picture.
    auto m = std::make_unique<Melody>(1);
    m->width = 400;
    m->height = 508;
    for (size_t i = 0; i < spec.size(); ++i)
        m->notes.push_back(new Note(ofVec3f(10.0f * i, 100), spec[i].step, 20 + static_cast<int>(i),
                                    3, spec[i].dur));
    // current starts on the first note and setCurrentIdx moves it. countDurations then fills
    // totalDur for the notes as built.
    m->current = m->notes.begin();
    m->setCurrentIdx(currentIdx);
    m->countDurations();
    return m;
}

// These three helpers read one field of every note in list order, so a whole melody can be
// compared with a row.
std::vector<int> stepsOf(const Melody& m) {
    std::vector<int> out;
    for (const Note* n : m.notes)
        out.push_back(n->note);
    return out;
}

std::vector<int> dursOf(const Melody& m) {
    std::vector<int> out;
    for (const Note* n : m.notes)
        out.push_back(n->dur);
    return out;
}

std::vector<int> velosOf(const Melody& m) {
    std::vector<int> out;
    for (const Note* n : m.notes)
        out.push_back(n->velo);
    return out;
}

// Restores the process-wide settings the edits read.
class MelodyEdit : public testing::Test {
protected:
    void SetUp() override { resetProcessStatics(); }
    void TearDown() override { resetProcessStatics(); }
};

// Merge joins each run of three notes into its first note, summing their durations, and keeps a
// remainder of fewer than three as it is: 1+2+3 = 6 and 4+5+6 = 15, with 7 left alone. current
// moves to the note its run became, so index 5 ends at 1. A merged note is capped at maxnote, but
// the rest-led run of 120 is not.
TEST_F(MelodyEdit, MergeTable) {
    struct Case {
        const char* name;
        std::vector<N> notes;
        int currentBefore, maxnote;
        std::vector<int> steps, durs;
        int currentAfter;
    } cases[] = {
        {"seven notes: two runs and the last note",
         {{60, 1}, {62, 2}, {64, 3}, {65, 4}, {67, 5}, {69, 6}, {71, 7}},
         5,
         5000,
         {60, 65, 71},
         {6, 15, 7},
         1},
        {"current on a second note", {{60, 1}, {62, 2}, {64, 3}}, 1, 5000, {60}, {6}, 0},
        {"current on a third note",
         {{60, 1}, {62, 2}, {64, 3}, {65, 4}},
         2,
         5000,
         {60, 65},
         {6, 4},
         0},
        {"current on a kept note",
         {{60, 1}, {62, 2}, {64, 3}, {65, 4}, {67, 5}},
         4,
         5000,
         {60, 65, 67},
         {6, 4, 5},
         2},
        {"two notes stay", {{60, 1}, {62, 2}}, 1, 5000, {60, 62}, {1, 2}, 1},
        {"a rest leads its run", {{-1, 10}, {62, 2}, {64, 3}}, 0, 5000, {-1}, {15}, 0},
        {"merged notes are capped",
         {{60, 4}, {62, 4}, {64, 4}, {-1, 40}, {62, 40}, {64, 40}},
         0,
         10,
         {60, -1},
         {10, 120},
         0},
        // Wrapped in an int, these three would sum to 0.
        {"notes near the int's end are capped, not wrapped",
         {{60, INT_MAX}, {62, INT_MAX}, {64, 2}},
         0,
         5000,
         {60},
         {5000},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyzer::maxnote = c.maxnote;
        auto m = melodyOf(c.notes, c.currentBefore);
        m->merge();
        EXPECT_EQ(stepsOf(*m), c.steps);
        EXPECT_EQ(dursOf(*m), c.durs);
        EXPECT_EQ(m->getCurrentIdx(), c.currentAfter);
        EXPECT_EQ(m->totalDur, m->sumDurations());
    }
}

// Reduce keeps the notes at even indices (0, 2 and 4 of five). current goes to index divided by
// two: 3 becomes 1 and 4 becomes 2. The trace value is count times ten plus the starting index.
TEST_F(MelodyEdit, ReduceTable) {
    struct Case {
        int count, currentBefore;
        std::vector<int> steps;
        int currentAfter;
    } cases[] = {
        {5, 0, {60, 62, 64}, 0}, {5, 1, {60, 62, 64}, 0}, {5, 3, {60, 62, 64}, 1},
        {5, 4, {60, 62, 64}, 2}, {4, 3, {60, 62}, 1},     {1, 0, {60}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count * 10 + c.currentBefore);
        std::vector<N> notes;
        for (int i = 0; i < c.count; ++i)
            notes.push_back({60 + i, i + 1});
        auto m = melodyOf(notes, c.currentBefore);
        m->reduce();
        EXPECT_EQ(stepsOf(*m), c.steps);
        EXPECT_EQ(m->getCurrentIdx(), c.currentAfter);
        EXPECT_EQ(m->totalDur, m->sumDurations());
    }
}

// Each interval adds a note before the original, at the original step plus the interval, clamped
// to highest; with highest 65, the 67 becomes 65. Rests pass through unchanged. A note shorter
// than the number of intervals, or a melody with no splitter, is left alone.
TEST_F(MelodyEdit, SplitTable) {
    struct Case {
        const char* name;
        std::vector<std::string> splitters;
        int highest;
        std::vector<N> notes;
        std::vector<int> steps, durs;
    } cases[] = {
        {"intervals 4, 7", {"4,7:1.0"}, 127, {{60, 10}}, {64, 67, 60}, {5, 5, 10}},
        {"odd duration", {"4,7:1.0"}, 127, {{60, 11}}, {64, 67, 60}, {5, 5, 10}},
        {"duration below the interval count", {"4,7:1.0"}, 127, {{60, 1}}, {60}, {1}},
        {"rests stay", {"4,7:1.0"}, 127, {{-1, 10}, {60, 4}}, {-1, 64, 67, 60}, {10, 2, 2, 4}},
        {"clamped to the range", {"4,7:1.0"}, 65, {{60, 10}}, {64, 65, 60}, {5, 5, 10}},
        {"three intervals", {"-3,12,24:1.0"}, 127, {{60, 9}}, {57, 72, 84, 60}, {2, 2, 2, 6}},
        {"no splitter", {}, 127, {{60, 10}}, {60}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the statics between cases, because each case pushes its own splitters.
        TearDown();
        Analyzer::highest = c.highest;
        for (const std::string& s : c.splitters)
            Analyzer::splitters.push_back(new NoteSplitter(s));
        auto m = melodyOf(c.notes);
        m->split();
        EXPECT_EQ(stepsOf(*m), c.steps);
        EXPECT_EQ(dursOf(*m), c.durs);
        EXPECT_EQ(m->totalDur, m->sumDurations());
    }
}

// A split by one interval doubles every note, press after press, however long the notes grow.
TEST_F(MelodyEdit, OneIntervalSplitsDoubleTheNotesPressAfterPress) {
    // With one interval, each press turns every note of length d into two notes of 2d. Press p
    // therefore leaves 2^p notes of 10·2^p plus the rest of 8. The total, 8 + 10·4^p, reaches
    // 167,772,168 at press 12.
    Analyzer::splitters.push_back(new NoteSplitter("12:1.0"));
    auto m = melodyOf({{60, 10}, {-1, 8}});
    for (int press = 1; press <= 12; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(m->split());
        std::vector<int> expected(size_t{1} << press, 10 << press);
        expected.push_back(8);
        ASSERT_EQ(dursOf(*m), expected);
        EXPECT_EQ(m->totalDur, 8 + (int64_t{10} << (2 * press)));
    }
}

// Only a note too long to double within an int keeps its length; a loop longer than an int
// counts is summed in full.
TEST_F(MelodyEdit, SplitNearTheIntEnd) {
    // Doubling INT_MAX / 2 + 1 would exceed INT_MAX, so that note stays whole while the 1000
    // beside it becomes two notes of 2000. INT_MAX / 2 doubles to INT_MAX - 1. The last row's
    // total, 2·INT_MAX, fits only because totalDur holds more than an int.
    struct Case {
        const char* name;
        std::vector<N> notes;
        std::vector<int> durs;
        int64_t total;
    } cases[] = {
        {"too long to double",
         {{60, INT_MAX / 2 + 1}, {62, 1000}},
         {INT_MAX / 2 + 1, 2000, 2000},
         int64_t{INT_MAX / 2 + 1} + 4000},
        {"the longest that doubles",
         {{60, INT_MAX / 2}},
         {INT_MAX - 1, INT_MAX - 1},
         2 * int64_t{INT_MAX - 1}},
        {"the int's end", {{60, INT_MAX}, {-1, INT_MAX}}, {INT_MAX, INT_MAX}, 2 * int64_t{INT_MAX}},
    };
    Analyzer::splitters.push_back(new NoteSplitter("12:1.0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = melodyOf(c.notes);
        ASSERT_TRUE(m->split());
        EXPECT_EQ(dursOf(*m), c.durs);
        EXPECT_EQ(m->totalDur, c.total);
    }
}

TEST_F(MelodyEdit, SplitNotesCopyTheirNoteAndEachNoteDrawsItsOwnSplitter) {
    Analyzer::splitters.push_back(new NoteSplitter("12:0.5"));
    Analyzer::splitters.push_back(new NoteSplitter("7:0.5"));
    // The draws 0.25 and 0.75 give the first note the 12 splitter and the second note the 7 one,
    // so 60 gains a 72 and 50 gains a 57.
    ofScriptedRandom script({0.25, 0.75});
    ofSetRandomSource(&script);
    auto m = melodyOf({{60, 4}, {50, 4}});
    m->split();
    EXPECT_EQ(stepsOf(*m), (std::vector<int>{72, 60, 57, 50}));
    // The added note takes the first note's velocity 20 and point (0, 100), while its play state
    // starts fresh: played 0, synlev 0, counter -1.
    const Note* added = m->notes.front();
    EXPECT_EQ(added->velo, 20);
    EXPECT_EQ(added->pt, ofVec3f(0, 100));
    EXPECT_EQ(added->synlev, 0);
    EXPECT_EQ(added->played, 0);
    EXPECT_EQ(added->counter, -1);
}

TEST_F(MelodyEdit, SplitterWithoutIntervalsLeavesNotes) {
    // The splitter is built while stdout is captured, so whatever it prints about its empty
    // interval list stays out of the log.
    CaptureStdout();
    NoteSplitter* empty = new NoteSplitter(":1.0");
    GetCapturedStdout();
    // Probability 1 ensures the splitter is picked, so the unchanged 10 shows that it adds
    // nothing.
    empty->probability = 1;
    Analyzer::splitters.push_back(empty);
    auto m = melodyOf({{60, 10}});
    m->split();
    EXPECT_EQ(dursOf(*m), std::vector<int>{10});
}

// With multiPause, a rest goes before notes 5, 11, 17 and so on, taking that note's duration.
// After the edit these rests sit at 5, 12 and 19, since each earlier rest shifts the rest along. A
// melody of five notes or fewer gets one rest at the end, with the first note's duration. Without
// multiPause, one rest of 50 goes before the current note, whose index then grows by one.
TEST_F(MelodyEdit, AddPausesTable) {
    struct Case {
        const char* name;
        bool multiPause;
        int count, currentBefore;
        std::vector<int> restsAt; // indices after the edit
        int restDurOf;            // index before the edit of the note whose duration the rest takes
                                  // (-1: pauseDuration)
        int currentAfter;
    } cases[] = {
        {"twelve notes", true, 12, 0, {5, 12}, 5, 0},
        {"six notes", true, 6, 2, {5}, 5, 2},
        {"eighteen notes", true, 18, 0, {5, 12, 19}, 5, 0},
        {"five notes: one rest at the end", true, 5, 0, {5}, 0, 0},
        {"one note", true, 1, 0, {1}, 0, 0},
        {"before the current note", false, 4, 2, {2}, -1, 3},
        {"before the first note", false, 4, 0, {0}, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Melody::multiPause = c.multiPause;
        std::vector<N> notes;
        for (int i = 0; i < c.count; ++i)
            notes.push_back({60 + i, 2 + i});
        auto m = melodyOf(notes, c.currentBefore);
        // The current note is kept by pointer, so the check can show that current still points at
        // it after the list grows.
        Note* currentNote = *m->current;
        m->addPauses();
        ASSERT_EQ(m->notes.size(), c.count + c.restsAt.size());
        std::vector<int> restsAt;
        int index = 0;
        for (const Note* n : m->notes) {
            if (n->note < 0) {
                restsAt.push_back(index);
                EXPECT_EQ(n->played, -1);
                EXPECT_EQ(n->synlev, 0);
                EXPECT_EQ(n->counter, -1);
            }
            ++index;
        }
        EXPECT_EQ(restsAt, c.restsAt);
        const Note* firstRest = *std::next(m->notes.begin(), c.restsAt[0]);
        // Note i was built with duration 2 + i, so restDurOf 5 expects 7. A lone rest before the
        // current note gets 50.
        EXPECT_EQ(firstRest->dur, c.restDurOf < 0 ? 50 : 2 + c.restDurOf);
        EXPECT_EQ(*m->current, currentNote);
        EXPECT_EQ(m->getCurrentIdx(), c.currentAfter);
        EXPECT_EQ(m->totalDur, m->sumDurations());
    }
}

TEST_F(MelodyEdit, RestsCopyTheSoundAndPlaceOfTheirNote) {
    auto m = melodyOf({{60, 2}, {61, 2}, {62, 2}, {63, 2}, {64, 2}, {65, 2}});
    m->addPauses();
    // The rest before note 5 copies that note's velocity 25 and point (50, 100). With multiPause
    // off, the rest before current note 1 copies velocity 21 and point (10, 100).
    EXPECT_EQ(velosOf(*m), (std::vector<int>{20, 21, 22, 23, 24, 25, 25}));
    EXPECT_EQ((*std::next(m->notes.begin(), 5))->pt, ofVec3f(50, 100));

    Melody::multiPause = false;
    auto single = melodyOf({{60, 2}, {61, 2}}, 1);
    single->addPauses();
    EXPECT_EQ(velosOf(*single), (std::vector<int>{20, 21, 21}));
    EXPECT_EQ((*std::next(single->notes.begin()))->pt, ofVec3f(10, 100));
}

// However often the keys that add notes are pressed, a melody grows to at most
// Melody::maxNotes notes. The first key refused says so on one line; the keys after it say
// nothing.
TEST_F(MelodyEdit, GrowingKeysStopAtTheNoteBound) {
    struct Case {
        const char* name;
        char key;
        bool multiPause;
        const char* splitter;
    } cases[] = {
        {"split by two intervals", 's', true, "4,7:1.0"},
        {"split by one interval, which lengthens the note", 's', true, "12:1.0"},
        {"rests before every sixth note, one at the end of a short melody", 'z', true, ""},
        {"one rest before the current note", 'z', false, ""},
    };
    // Enough for a key that adds one note at a time to reach the bound and go on.
    const size_t presses = Melody::maxNotes + 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Melody::multiPause = c.multiPause;
        if (*c.splitter)
            Analyzer::splitters.push_back(new NoteSplitter(c.splitter));
        auto m = melodyOf({{60, 5000}, {-1, 8000}, {64, 3000}});
        CaptureStdout();
        // Stops at the first press past the bound, so that an unbounded edit cannot run away.
        for (size_t i = 0; i < presses && m->notes.size() <= Melody::maxNotes; ++i)
            c.key == 's' ? m->split() : m->addPauses();
        // The whole run must print exactly one refusal line, naming the key and melody 1.
        std::string output = GetCapturedStdout();
        EXPECT_LE(m->notes.size(), Melody::maxNotes);
        EXPECT_GT(m->notes.size(), 100u) << "the melody grew";
        EXPECT_EQ(output, std::string("ignored ") + c.key + ": melody 1 would grow past " +
                              std::to_string(Melody::maxNotes) + " notes\n");
        EXPECT_EQ(m->totalDur, m->sumDurations());
    }
}

// Rests are added only while the notes fall short of the total. 40 + 60 is 100, so totals of 100
// and 90 change nothing, and a total of 150 with two notes of 50 puts a rest of 50 between them.
// Zero-length notes aiming at 10 get a rest of 1, and maxpause 30 caps the last row's rest at 30.
TEST_F(MelodyEdit, AddPausesTowardsATotalTable) {
    struct Case {
        int total;
        std::vector<N> notes;
        std::vector<int> steps, durs;
        int maxpause;
    } cases[] = {
        {150, {{60, 40}, {62, 60}, {64, 0}}, {60, 62, -1, 64}, {40, 60, 50, 0}, 8000},
        {300, {{60, 40}, {62, 60}}, {60, 62, -1}, {40, 60, 97}, 8000},
        {100, {{60, 40}, {62, 60}}, {60, 62}, {40, 60}, 8000},
        {90, {{60, 40}, {62, 60}}, {60, 62}, {40, 60}, 8000},
        {150, {{60, 50}, {62, 50}}, {60, -1, 62}, {50, 50, 50}, 8000},
        {10, {{60, 0}, {62, 0}}, {60, -1, 62}, {0, 1, 0}, 8000},
        {150, {{60, 40}, {62, 60}}, {60, 62, -1}, {40, 60, 30}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        Analyzer::maxpause = c.maxpause;
        auto m = melodyOf(c.notes);
        m->addPauses(c.total);
        EXPECT_EQ(stepsOf(*m), c.steps);
        EXPECT_EQ(dursOf(*m), c.durs);
        EXPECT_EQ(m->totalDur, m->sumDurations());
    }
}

// Removing rests puts current on the first note, even when nothing was removed. A melody made only
// of rests is left whole and keeps its current note.
TEST_F(MelodyEdit, RemovePausesTable) {
    struct Case {
        const char* name;
        std::vector<N> notes;
        int currentBefore;
        std::vector<int> steps;
        int currentAfter;
    } cases[] = {
        {"rests go, the first note becomes current",
         {{60, 1}, {-1, 5}, {62, 1}, {-1, 5}},
         2,
         {60, 62},
         0},
        {"without rests the first note still becomes current", {{60, 1}, {62, 1}}, 1, {60, 62}, 0},
        {"a melody of rests alone keeps them", {{-1, 5}, {-1, 6}}, 1, {-1, -1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = melodyOf(c.notes, c.currentBefore);
        m->removePauses();
        EXPECT_EQ(stepsOf(*m), c.steps);
        EXPECT_EQ(m->getCurrentIdx(), c.currentAfter);
        EXPECT_EQ(m->totalDur, m->sumDurations());
    }
}

// The melody moves by target minus center, (3, dy), so notes at (0, 100) and (10, 100) land at (3,
// 100 + dy) and (13, 100 + dy). Steps follow the new height at 4 pixels a step in the 508-high
// picture, clamped to lowest and highest: y 80 gives 107 and y 120 gives 97. The rest stays -1.
TEST_F(MelodyEdit, MoveToTable) {
    struct Case {
        const char* name;
        int lowest, highest;
        float dy;
        int step; // of the note at y 100
    } cases[] = {
        {"up 20 pixels", 0, 127, -20, 107},       {"down 20 pixels", 0, 127, 20, 97},
        {"above the picture", 0, 127, -300, 127}, {"below the picture", 0, 127, 600, 0},
        {"narrow range below", 30, 90, 600, 30},  {"narrow range above", 30, 90, -300, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyzer::lowest = c.lowest;
        Analyzer::highest = c.highest;
        auto m = melodyOf({{102, 1}, {-1, 1}});
        m->center = ofVec3f(50, 60);
        ofVec3f target(53, 60 + c.dy);
        m->moveTo(target);
        EXPECT_EQ(stepsOf(*m), (std::vector<int>{c.step, -1}));
        EXPECT_EQ(m->notes.front()->pt, ofVec3f(3, 100 + c.dy));
        EXPECT_EQ(m->notes.back()->pt, ofVec3f(13, 100 + c.dy));
        EXPECT_EQ(m->center, target);
        EXPECT_EQ(m->highlight, 5);
    }
}

// Notes sit at x 0, 10, 20 and 30 on y 100, and note 1 starts as current. A tie such as x 15 goes
// to the earlier note. A positive counter on the previously current note is cut to 0, while -1 or
// 0 stays.
TEST_F(MelodyEdit, GoToTable) {
    struct Case {
        const char* name;
        float x, y;
        int counterBefore;
        int target, counterAfter; // counterAfter: the note current before
    } cases[] = {
        {"nearest note", 19, 100, -1, 2, -1},
        {"midway picks the earlier note", 15, 100, -1, 1, -1},
        {"a sounding note is cut", 0, 0, 4, 0, 0},
        {"an ended note stays ended", 30, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = melodyOf({{60, 1}, {61, 1}, {62, 1}, {63, 1}}, 1);
        Note* before = *m->current;
        before->counter = c.counterBefore;
        m->goTo(c.x, c.y);
        EXPECT_EQ(m->getCurrentIdx(), c.target);
        EXPECT_EQ(before->counter, c.counterAfter);
    }
}

TEST_F(MelodyEdit, SetCurrentIdxStaysOnANote) {
    auto m = melodyOf({{60, 1}, {61, 1}, {62, 1}});
    // Indices past the end go to the last note, and negative ones go to the first.
    const int cases[][2] = {{0, 0}, {2, 2}, {3, 2}, {99, 2}, {-1, 0}};
    for (const auto& c : cases) {
        m->setCurrentIdx(c[0]);
        EXPECT_EQ(m->getCurrentIdx(), c[1]) << c[0];
    }
}

// Each key in storedKeys is kept as one character. The keys listed below add nothing, including
// codes above a byte such as 256 + 'r', and so does every key while historyOn is false.
TEST_F(MelodyEdit, StoreKeyTable) {
    Melody::historyOn = true;
    for (char c : Melody::storedKeys) {
        Melody m(0);
        m.storeKey(c);
        EXPECT_EQ(m.history, std::string(1, c));
    }
    for (int key : std::vector<int>{'p', 'T', 'b', 'f', 'Y', 'y', 'x', 'H', 'J', ' ', 0, -1,
                                    256 + 'r', OF_KEY_F11, OF_KEY_DEL}) {
        Melody m(0);
        m.storeKey(key);
        EXPECT_EQ(m.history, "") << key;
    }
    Melody::historyOn = false;
    Melody off(0);
    off.storeKey('r');
    EXPECT_EQ(off.history, "");
}

// The rest goes before note 1, moving current to index 2. The history reads z, then that index 2
// in brackets, then the digit; p adds nothing.
TEST_F(MelodyEdit, RestKeyWithoutMultiPauseRecordsTheIndexAfterTheRest) {
    Melody::historyOn = true;
    Melody::multiPause = false;
    auto m = melodyOf({{60, 1}, {61, 1}, {62, 1}}, 1);
    m->addPauses();
    m->storeKey('z');
    CaptureStdout();
    EXPECT_TRUE(m->control('3'));
    m->control('p');
    GetCapturedStdout();
    EXPECT_EQ(m->history, "z[2]3");
}

// One key row: the keys pressed in order, a setup run before them, and checks on the melody
// afterwards.
struct KeyCase {
    const char* name;
    std::vector<int> keys;
    std::function<void(Melody&)> before;
    std::function<void(const Melody&)> check;
};

// Digits and capital letters pick a channel on the selected port: on port 1, 3, A and G give
// 0x103, 0x10A and 0x110, and only A, channel 10, turns drum mode on. T and a step destination and
// chord mode, wrapping at the end and leaving unknown values alone. J and H raise and lower echo,
// never below 0. V, N, L, K and u toggle flags 1 to 16.
TEST_F(MelodyEdit, KeyTable) {
    const KeyCase cases[] = {
        {"digit on port 1",
         {'3'},
         [](Melody& m) {
             MidiOut::selected = 1;
             m.drumMode = true;
         },
         [](const Melody& m) {
             EXPECT_EQ(m.instrument, 259);
             EXPECT_FALSE(m.drumMode);
         }},
        {"A is the drum channel",
         {'A'},
         [](Melody&) { MidiOut::selected = 1; },
         [](const Melody& m) {
             EXPECT_EQ(m.instrument, 266);
             EXPECT_TRUE(m.drumMode);
         }},
        {"G",
         {'G'},
         [](Melody& m) {
             MidiOut::selected = 1;
             m.drumMode = true;
         },
         [](const Melody& m) {
             EXPECT_EQ(m.instrument, 272);
             EXPECT_FALSE(m.drumMode);
         }},
        {"0 on port 0", {'0'}, [](Melody&) {}, [](const Melody& m) { EXPECT_EQ(m.instrument, 0); }},
        {"T from AUDIO",
         {'T'},
         [](Melody& m) { m.dest = Melody::DEST_AUDIO; },
         [](const Melody& m) { EXPECT_EQ(m.dest, Melody::DEST_MIDI); }},
        {"T steps",
         {'T', 'T'},
         [](Melody&) {},
         [](const Melody& m) { EXPECT_EQ(m.dest, Melody::DEST_MIDI_OSC); }},
        {"T leaves an unknown destination",
         {'T'},
         [](Melody& m) { m.dest = 9; },
         [](const Melody& m) { EXPECT_EQ(m.dest, 9); }},
        {"a from Random",
         {'a'},
         [](Melody& m) { m.chordMode = 3; },
         [](const Melody& m) { EXPECT_EQ(m.chordMode, 0); }},
        {"a steps", {'a'}, [](Melody&) {}, [](const Melody& m) { EXPECT_EQ(m.chordMode, 1); }},
        {"H at 0", {'H'}, [](Melody&) {}, [](const Melody& m) { EXPECT_EQ(m.echo, 0); }},
        {"J J H", {'J', 'J', 'H'}, [](Melody&) {}, [](const Melody& m) { EXPECT_EQ(m.echo, 1); }},
        {"flag keys",
         {'V', 'N', 'L', 'K', 'u'},
         [](Melody&) {},
         [](const Melody& m) { EXPECT_EQ(m.ccFlags, 31); }},
        {"flag key clears",
         {'N'},
         [](Melody& m) { m.ccFlags = 3; },
         [](const Melody& m) { EXPECT_EQ(m.ccFlags, 1); }},
        {"b and f",
         {'b', 'f'},
         [](Melody&) {},
         [](const Melody& m) {
             EXPECT_TRUE(m.reverse);
             EXPECT_TRUE(m.maxVelocity);
         }},
        {"nine ( from 1.0", std::vector<int>(9, '('), [](Melody&) {},
         [](const Melody& m) {
             // Each ( lowers legato by 0.1 from 1.0 and stops near 0.1. Eight presses give 0.2,
             // while nine and twelve both leave it just under 0.1, as the float steps land
             // slightly off.
             EXPECT_LT(m.legato, 0.1);
             EXPECT_GT(m.legato, 0.09999);
         }},
        {"( stops below 0.1", std::vector<int>(12, '('), [](Melody&) {},
         [](const Melody& m) {
             EXPECT_LT(m.legato, 0.1);
             EXPECT_GT(m.legato, 0.09999);
         }},
        {"eight ( from 1.0", std::vector<int>(8, '('), [](Melody&) {},
         [](const Melody& m) { EXPECT_NEAR(m.legato, 0.2, 1e-6); }},
        {"five )", std::vector<int>(5, ')'), [](Melody&) {},
         [](const Melody& m) {
             // Five ) presses add 0.1 each in float, landing just above 1.5.
             EXPECT_NEAR(m.legato, 1.5000001, 1e-7);
             EXPECT_GT(m.legato, 1.5);
         }},
        {"eleven F11 from 0.5", std::vector<int>(11, OF_KEY_F11),
         [](Melody& m) { m.dynamic = 0.5f; }, [](const Melody& m) { EXPECT_EQ(m.dynamic, 0); }},
        {"F12 to 1", std::vector<int>(12, OF_KEY_F12), [](Melody& m) { m.dynamic = 0.5f; },
         [](const Melody& m) { EXPECT_EQ(m.dynamic, 1); }},
        {"v : ;",
         {'v', ':', ';'},
         [](Melody&) {},
         [](const Melody& m) {
             EXPECT_TRUE(m.effect);
             EXPECT_TRUE(m.modWheel);
             EXPECT_TRUE(m.portamento);
         }},
        {"i moves up",
         {'i'},
         [](Melody&) {},
         [](const Melody& m) {
             // i moves the center 20 pixels up, raising the 102 note five steps to 107; each j
             // moves it 20 pixels down.
             EXPECT_EQ(m.center, ofVec3f(0, -20));
             EXPECT_EQ(m.notes.front()->note, 107);
         }},
        {"j moves down",
         {'j', 'j'},
         [](Melody&) {},
         [](const Melody& m) { EXPECT_EQ(m.center, ofVec3f(0, 40)); }},
        {"p plays", {'p'}, [](Melody&) {}, [](const Melody& m) { EXPECT_FALSE(m.paused); }},
        {"p p pauses and cuts the note",
         {'p', 'p'},
         [](Melody& m) { m.notes.front()->counter = 5; },
         [](const Melody& m) {
             // The second p pauses again and cuts the sounding note's counter to 0.
             EXPECT_TRUE(m.paused);
             EXPECT_EQ(m.notes.front()->counter, 0);
         }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Port 0 is set for every case, because some setups select port 1.
        MidiOut::selected = 0;
        auto m = melodyOf({{102, 1}, {60, 2}});
        c.before(*m);
        CaptureStdout();
        for (int key : c.keys)
            EXPECT_TRUE(m->control(key)) << key;
        GetCapturedStdout();
        c.check(*m);
    }
}

// The chord key leaves a paused melody's note counter alone and cuts it to 0 only once the melody
// plays.
TEST_F(MelodyEdit, ChordKeyCutsTheNoteOfAPlayingMelodyOnly) {
    auto m = melodyOf({{60, 3}});
    m->notes.front()->counter = 2;
    m->control('a');
    EXPECT_EQ(m->notes.front()->counter, 2);
    m->paused = false;
    m->control('a');
    EXPECT_EQ(m->notes.front()->counter, 0);
}

TEST_F(MelodyEdit, ControllerKeysReportOnTheConsole) {
    // A key outside the table is echoed by its low byte, a control character escaped.
    const struct {
        int key;
        const char* printed;
    } cases[] = {
        {':', "Mod wheel 127\n"},
        {';', "Portamento 127\n"},
        {'v', "ch=102 effect 91 val=127\n"},
        {'q', "q\n"},
        {'k' + 256, "k\n"},
        {0, "\\x00\n"},
        {27, "\\x1B\n"},
        {127, "\\x7F\n"},
        {155, "\\x9B\n"},
        {OF_KEY_F1, "\\x01\n"},
    };
    for (const auto& c : cases) {
        Melody m(0);
        m.instrument = 0x102;
        CaptureStdout();
        bool handled = m.control(c.key);
        std::string printed = GetCapturedStdout();
        // The effect number that v prints may vary, so only the start and end are checked;
        // instrument 0x102 shows as ch=102.
        if (c.key == 'v') {
            EXPECT_EQ(printed.substr(0, 14), "ch=102 effect ");
            EXPECT_EQ(printed.substr(printed.size() - 9), " val=127\n");
        } else {
            EXPECT_EQ(printed, c.printed);
        }
        // Of these keys, only :, ; and v report being handled.
        EXPECT_EQ(handled, c.key == ':' || c.key == ';' || c.key == 'v') << c.key;
    }
}

// Two p presses send on, then off. The on message carries the id and the center divided by width
// and height, 100 / 400 and 127 / 508 (both 0.25); a zero size gives 0 on that axis.
TEST_F(MelodyEdit, PauseKeySendsTrackMessages) {
    OscLoopback osc;
    // A melody never placed in a picture has no size: its place is sent as 0, not as NaN.
    const struct {
        int width, height;
        double x, y;
    } cases[] = {{400, 508, 0.25, 0.25}, {0, 0, 0, 0}, {400, 0, 0.25, 0}};
    for (const auto& c : cases) {
        auto m = melodyOf({{60, 1}});
        m->id = 7;
        m->width = c.width;
        m->height = c.height;
        m->center = ofVec3f(100, 127);
        m->osc = &osc.sender;
        m->dest = Melody::DEST_MIDI;
        m->control('p');
        m->control('p');
        ReceivedOsc on, off;
        ASSERT_TRUE(osc.receiver.receive(on));
        EXPECT_EQ(on.address, "/te/track/on");
        EXPECT_EQ(on.types, ",iff");
        EXPECT_EQ(on.numbers, (std::vector<double>{7, c.x, c.y})) << c.width << "x" << c.height;
        ASSERT_TRUE(osc.receiver.receive(off));
        EXPECT_EQ(off.address, "/te/track/off");
        EXPECT_EQ(off.numbers, std::vector<double>{7});
    }
}

TEST_F(MelodyEdit, SettersByName) {
    Melody m(0);
    const struct {
        const char* name;
        int dest;
    } dests[] = {{"OSC", 1},      {"midi", 1},   {"AUDIO", 4}, {"", 4},
                 {"MIDI+OSC", 2}, {"SERIAL", 3}, {"MIDI", 0}};
    // Names match case-sensitively: midi and the empty name leave dest at its previous value, 1
    // and 4.
    for (const auto& d : dests) {
        m.setDest(d.name);
        EXPECT_EQ(m.dest, d.dest) << d.name;
    }
    const struct {
        const char* name;
        int mode;
    } chords[] = {{"Up", 1}, {"up", 1}, {"Random", 3}, {"Down", 2}, {"None", 0}};
    for (const auto& c : chords) {
        m.setChord(c.name);
        EXPECT_EQ(m.chordMode, c.mode) << c.name;
    }
    // setDynamic stores 1.7 as given, above the 1 that F12 stops at.
    m.setDynamic(1.7f);
    EXPECT_EQ(m.dynamic, 1.7f);
}

// Every key and edit on a melody without notes leaves it without notes, and the sanitizer
// build proves none reaches for a note.
TEST_F(MelodyEdit, EveryKeyAndEditOnAnEmptyMelody) {
    Melody::historyOn = true;
    Analyzer::splitters.push_back(new NoteSplitter("4,7:1.0"));
    // Both multiPause settings are tried, a splitter with intervals is present, and every key code
    // from 0 to 269 is pressed.
    for (bool multi : {true, false}) {
        Melody::multiPause = multi;
        Melody m(0);
        m.width = 100;
        m.height = 100;
        CaptureStdout();
        for (int key = 0; key < 270; ++key)
            m.control(key);
        GetCapturedStdout();
        m.merge();
        m.reduce();
        m.split();
        m.removePauses();
        m.addPauses();
        m.addPauses(100);
        m.extreme();
        m.goTo(1, 1);
        m.setCurrentIdx(2);
        m.stop(nullptr);
        // Afterwards the melody still has no notes, current equals end, and the total is 0.
        EXPECT_TRUE(m.notes.empty());
        EXPECT_EQ(m.current, m.notes.end());
        EXPECT_EQ(m.totalDur, 0);
    }
}
// The frame redraws a melody's shape only when its stamp changed: every edit of what the shape
// shows changes it, and a new melody, a copy too, never shares one.
TEST_F(MelodyEdit, EveryEditOfTheShapeChangesItsStamp) {
    Analyzer::splitters.push_back(new NoteSplitter("12:1"));
    ofVec3f near(25, 100);
    struct Case {
        const char* name;
        std::function<void(Melody&)> edit;
    } cases[] = {
        {"setCenter", [&](Melody& m) { m.setCenter(near, ofColor::red); }},
        {"extreme", [](Melody& m) { m.extreme(); }},
        {"clear", [](Melody& m) { m.clear(); }},
        {"generate", [](Melody& m) { m.generate(400, 508, nullptr, nullptr); }},
        {"generateAllPoints", [](Melody& m) { m.generateAllPoints(400, 508); }},
        {"generateVert", [](Melody& m) { m.generateVert(400, 508); }},
        {"merge", [](Melody& m) { m.merge(); }},
        {"reduce", [](Melody& m) { m.reduce(); }},
        {"split", [](Melody& m) { m.split(); }},
        {"removePauses", [](Melody& m) { m.removePauses(); }},
        {"addPauses", [](Melody& m) { m.addPauses(); }},
        {"addPauses to a length", [](Melody& m) { m.addPauses(500); }},
        {"moveTo", [&](Melody& m) { m.moveTo(near); }},
        {"key i moves up", [](Melody& m) { m.control('i'); }},
        {"key j moves down", [](Melody& m) { m.control('j'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven notes and seven points give each edit something in the shape to change.
        auto m = melodyOf({{60, 4}, {-1, 2}, {64, 4}, {65, 4}, {67, 8}, {60, 4}, {62, 4}});
        for (int i = 0; i < 7; ++i)
            m->points.emplace_back(10.0f * i, 100 + (i % 2) * 10.0f);
        uint64_t before = m->shapeStamp();
        c.edit(*m);
        EXPECT_NE(m->shapeStamp(), before);
    }
    // Two new melodies with the same id get different stamps. A copy gets a stamp different from
    // both its source and the other melody.
    Melody first(1), second(1);
    EXPECT_NE(first.shapeStamp(), second.shapeStamp());
    first.points = {ofVec3f(0, 0), ofVec3f(10, 0), ofVec3f(0, 10)};
    ofVec3f centre(3, 3);
    first.setCenter(centre, ofColor::red);
    std::unique_ptr<Melody> copy(first.copy(2));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->shapeStamp(), first.shapeStamp());
    EXPECT_NE(copy->shapeStamp(), second.shapeStamp());
}
} // namespace
