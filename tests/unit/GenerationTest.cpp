/*
 * Tests Melody::generate and the note post-processing around it. A pattern with items drives
 * generation when given. Otherwise Melody::gtype selects the generator: all points with random
 * durations (0), one note per vertical run (1), or durations by step direction (2). An optional
 * NoteDuration rule and the maxnote cap then adjust durations. The fixture resets the process-wide
 * statics before and after each test. outline builds a melody from points centred on their mean,
 * and pattern builds a Ptrn while swallowing its output. Other tests cover split, limitDurations
 * and harmonize.
 */
#include "engine/Analyzer.h"
#include "engine/Duration.h"
#include "engine/Melody.h"
#include "engine/NoteSplitter.h"
#include "engine/Ptrn.h"
#include "engine/Scale.h"
#include "platform/ofRandom.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
// A snapshot of a note's pitch, velocity, sync level and duration, with equality and printing so
// gtest can compare and report whole melodies.
struct Made {
    int note, velo, synlev, dur;
    bool operator==(const Made& o) const {
        return note == o.note && velo == o.velo && synlev == o.synlev && dur == o.dur;
    }
};

std::ostream& operator<<(std::ostream& out, const Made& m) {
    return out << "{" << m.note << "," << m.velo << "," << m.synlev << "," << m.dur << "}";
}

std::vector<Made> notesOf(const Melody& m) {
    std::vector<Made> out;
    for (const Note* n : m.notes)
        out.push_back({n->note, n->velo, n->synlev, n->dur});
    return out;
}

std::vector<int> durationsOf(const Melody& m) {
    std::vector<int> out;
    for (const Note* n : m.notes)
        out.push_back(n->dur);
    return out;
}

std::unique_ptr<Melody> outline(const std::vector<ofVec3f>& pts) {
    auto m = std::make_unique<Melody>(0);
    for (const ofVec3f& p : pts)
        m->points.push_back(p);
    // The center is the arithmetic mean of the points.
    ofVec3f c(0, 0);
    for (const ofVec3f& p : pts)
        c += p;
    c = c / static_cast<float>(pts.size());
    m->setCenter(c, ofColor::red);
    return m;
}

std::unique_ptr<Ptrn> pattern(const std::string& text) {
    testing::internal::CaptureStdout();
    auto p = std::make_unique<Ptrn>(text);
    testing::internal::GetCapturedStdout();
    return p;
}

// Sets the process-wide generation values for one test and puts them back afterwards.
class Generation : public testing::Test {
protected:
    void SetUp() override { resetProcessStatics(); }
    void TearDown() override { resetProcessStatics(); }
};

// Pitch runs from highest at y=0 down toward lowest at the given height, computed in float. y=100
// gives 80 - 100 * 40 / 400 = 70, y=399 gives 40.1, which truncates to 40, and y=200 gives 60.
TEST_F(Generation, PitchFollowsHeightInSinglePrecision) {
    Analyzer::lowest = 40;
    Analyzer::highest = 80;
    auto m = outline({{0, 0}, {1, 100}, {2, 399}, {3, 200}});
    auto p = pattern("p:1,100");
    testing::internal::CaptureStdout();
    m->generate(10, 400, p.get(), nullptr);
    testing::internal::GetCapturedStdout();
    std::vector<int> steps;
    for (const Note* n : m->notes)
        steps.push_back(n->note);
    EXPECT_EQ(steps, (std::vector<int>{80, 70, 40, 60}));
}

// Pitch limits at the ends of the int range: the top row still gets highest, every step stays
// within the limits, through generation by pattern and by vertical runs and through the split.
TEST_F(Generation, PitchLimitsAtTheIntEnds) {
    struct Limits {
        int lowest, highest;
    };
    // Each range runs through the pattern generator (gtype 0) and the vertical-run generator
    // (gtype 1).
    const Limits cases[] = {{INT_MIN, INT_MAX},
                            {0, INT_MAX},
                            {INT_MIN, 0},
                            {INT_MAX - 1, INT_MAX},
                            {INT_MIN, INT_MIN + 128}};
    for (const Limits& c : cases) {
        for (int gtype : {0, 1}) {
            std::string label = std::to_string(c.lowest) + ".." + std::to_string(c.highest) +
                                " gtype " + std::to_string(gtype);
            Analyzer::lowest = c.lowest;
            Analyzer::highest = c.highest;
            Melody::gtype = gtype;
            // The first point lies on the top row, so the first note must be exactly highest even
            // when the range spans the whole int.
            auto m = outline({{0, 0}, {0, 50}, {80, 50}, {80, 399}, {3, 200}});
            auto p = pattern("p:1,100");
            testing::internal::CaptureStdout();
            m->generate(160, 400, gtype == 0 ? p.get() : nullptr, nullptr);
            testing::internal::GetCapturedStdout();
            ASSERT_FALSE(m->notes.empty()) << label;
            EXPECT_EQ(m->notes.front()->note, c.highest) << label;
            // The splitter's offsets include INT_MAX, which must be clamped into the limits. The
            // splitter is added to the process-wide list only for this split.
            Analyzer::splitters.push_back(new NoteSplitter("-7,7,2147483647:1"));
            for (Note* n : m->notes)
                n->dur = 100;
            // Negative steps are rests, which are not split.
            size_t sounding = std::count_if(m->notes.begin(), m->notes.end(),
                                            [](const Note* n) { return n->note >= 0; });
            // Each sounding note becomes four notes, so the count grows by three per sounding
            // note.
            size_t expected = m->notes.size() + 3 * sounding;
            m->split();
            EXPECT_EQ(m->notes.size(), expected) << label;
            // The splitter is removed and freed before the next case, so later generations do not
            // split.
            delete Analyzer::splitters.back();
            Analyzer::splitters.pop_back();
            for (const Note* n : m->notes) {
                EXPECT_GE(n->note, c.lowest) << label;
                EXPECT_LE(n->note, c.highest) << label;
                EXPECT_GE(n->velo, 0) << label;
                EXPECT_LE(n->velo, 127) << label;
            }
        }
    }
}

TEST_F(Generation, PatternGivesDurationsVelocitiesAndSyncLevels) {
    auto m = outline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    // Items are used in turn, wrapping after the third. A velocity of 200 clamps to 127 and -5
    // clamps to 0. Every point is on the top row, so every pitch is 127, and the total is 8 + 10 +
    // 32 + 8 + 10 = 68.
    auto p = pattern("p:4,100;3,200;0,-5");
    testing::internal::CaptureStdout();
    m->generate(10, 10, p.get(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Made 5 using p\n");
    EXPECT_EQ(notesOf(*m), (std::vector<Made>{{127, 100, 0, 8},
                                              {127, 127, 4, 10},
                                              {127, 0, 4, 32},
                                              {127, 100, 0, 8},
                                              {127, 127, 4, 10}}));
    EXPECT_EQ(p->items.back()->divisor, 1); // the item itself is changed
    EXPECT_EQ(m->pattern, p.get());
    EXPECT_EQ(m->totalDur, 68);
    EXPECT_EQ(m->current, m->notes.begin());

    // The next melody continues where this one stopped.
    auto next = outline({{0, 0}, {1, 1}});
    // The pattern keeps its position, so the next melody begins with the third item's 32 and then
    // the first item's 8.
    testing::internal::CaptureStdout();
    next->generate(10, 10, p.get(), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(durationsOf(*next), (std::vector<int>{32, 8}));
}

TEST_F(Generation, PatternDurationsNeverGoBelowZeroNorAreCapped) {
    Analyzer::maxnote = 5;
    auto m = outline({{0, 0}, {1, 0}, {2, 0}});
    // The negative item gives 0. The 32 is above maxnote 5, which shows that pattern durations are
    // not capped.
    auto p = pattern("p:-4,1;64,1;1,1");
    testing::internal::CaptureStdout();
    m->generate(10, 10, p.get(), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(durationsOf(*m), (std::vector<int>{0, 0, 32}));
}

TEST_F(Generation, PatternWithoutItemsCountsAsNone) {
    Melody::gtype = 2;
    auto m = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // "drums" yields no items, so the melody keeps no pattern and gtype 2 gives the same durations
    // as the gravity test.
    auto p = pattern("drums");
    m->generate(20, 20, p.get(), nullptr);
    EXPECT_EQ(m->pattern, nullptr);
    EXPECT_EQ(durationsOf(*m), (std::vector<int>{8, 16, 8, 1}));
}

TEST_F(Generation, GravityTimesByDirection) {
    Melody::gtype = 2;
    // Clockwise in picture coordinates: right, down, left, up.
    auto m = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The gravity generator does not apply the rule. It clears history, puts the center back at
    // the origin and records the given width and height.
    NoteDuration rule; // ignored by this generator
    m->history = "zz";
    m->center = ofVec3f(99, 99);
    m->generate(20, 20, nullptr, &rule);
    // The first note is reached by the step up from the last point.
    EXPECT_EQ(durationsOf(*m), (std::vector<int>{8, 16, 8, 1}));
    // 8 + 16 + 8 + 1 = 33. A step right or left gives 8, down gives 16 and up gives 1.
    EXPECT_EQ(m->totalDur, 33);
    EXPECT_EQ(m->history, "");
    EXPECT_EQ(m->center, m->origin);
    EXPECT_EQ(m->highlight, 10);
    EXPECT_EQ(m->width, 20);
    EXPECT_EQ(m->height, 20);

    auto diagonal = outline({{0, 0}, {10, 10}, {0, 20}, {-10, 10}});
    diagonal->generate(20, 20, nullptr, nullptr);
    // Diagonal steps time differently from straight ones: down-right and up-right give 12, while
    // down-left and up-left give 4.
    EXPECT_EQ(durationsOf(*diagonal), (std::vector<int>{12, 12, 4, 4}));
}

TEST_F(Generation, VertMakesOneNotePerVerticalRun) {
    Melody::gtype = 1;
    // Top-left, bottom-left, bottom-right, top-right.
    auto rect = outline({{0, 0}, {0, 50}, {80, 50}, {80, 0}});
    // Each run's note takes the first point of the run. The run at x=80 starts at y=50, so 127 -
    // 32 = 95, and its velocity of 126.5 truncates to 126. Each run of two points gets duration 2.
    rect->generate(160, 100, nullptr, nullptr);
    // velo = x * 127 / 160 + 63; note = 127 - y * 64 / 100.
    EXPECT_EQ(notesOf(*rect), (std::vector<Made>{{127, 63, 0, 2}, {95, 126, 0, 2}}));
    EXPECT_EQ(rect->totalDur, 4);

    // Runs do not wrap around; a run of three; velocity and pitch clamped.
    Analyzer::lowest = 100;
    auto runs = outline({{5, 0}, {7, 90}, {7, 91}, {7, 92}, {1, 3}, {5, 4}});
    runs->generate(2, 100, nullptr, nullptr);
    // (5,4) and (5,0) would form a run only by wrapping, so only the x=7 run of three counts, with
    // duration 3. Its velocity clamps to 127 and its pitch of 69.4 is raised to lowest 100.
    EXPECT_EQ(notesOf(*runs), (std::vector<Made>{{100, 127, 0, 3}}));
    EXPECT_EQ(runs->notes.front()->pt, ofVec3f(7, 90));
}

TEST_F(Generation, VertWithoutRunsLeavesNoNotes) {
    auto m = outline({{0, 0}, {5, 5}, {10, 0}});
    testing::internal::CaptureStderr();
    // No two consecutive points share an x, so no run exists, the message goes to stderr and
    // current is left at the empty list's end.
    m->generate(10, 10, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "nothing!\n");
    EXPECT_TRUE(m->notes.empty());
    EXPECT_EQ(m->current, m->notes.end());
    EXPECT_EQ(m->totalDur, 0);
}

TEST_F(Generation, VertThenDurationRuleThenCaps) {
    Analyzer::maxnote = 15;
    auto rect = outline({{0, 0}, {0, 50}, {80, 50}, {80, 0}});
    NoteDuration rule; // defaults: two notes are short, 2 ticks per pixel
    // The rule replaces the run durations of 2 with about 189 each, and the maxnote cap then cuts
    // them to 15.
    rect->generate(160, 100, nullptr, &rule);
    // Each note from the other: about 94 pixels * 2, capped at 15.
    EXPECT_EQ(durationsOf(*rect), (std::vector<int>{15, 15}));
    EXPECT_EQ(rect->totalDur, 30);
}

TEST_F(Generation, AllPointsTakesRandomDurations) {
    Melody::gtype = 0;
    ofScriptedRandom script({0.0, 0.5, 0.999});
    ofSetRandomSource(&script);
    // Four points: step 32; r = 1, 4.5, 7.993.
    auto m = outline({{1, 1}, {4, 3}, {3, 5}, {6, 6}});
    m->generate(10, 10, nullptr, nullptr);
    // The random values come from the script in order. Every note keeps velocity 127 and sync
    // level 0.
    EXPECT_EQ(durationsOf(*m), (std::vector<int>{32, 576, 255, 32}));
    for (const Note* n : m->notes) {
        EXPECT_EQ(n->velo, 127);
        EXPECT_EQ(n->synlev, 0);
    }
    EXPECT_EQ(m->totalDur, 32 + 576 + 255 + 32);
    EXPECT_EQ(m->notes.front()->note, 114); // 127 - 1 * 12.7
}

TEST_F(Generation, AllPointsWithDurationRuleIsCapped) {
    Melody::gtype = 0;
    Analyzer::maxnote = 12;
    // Three notes give the short scale of 2. The first note lies 19 px from the last, giving 38,
    // which is capped to 12. The second lies 5 px away, giving 10, and the third 14 px, giving 28,
    // which is capped to 12.
    auto m = outline({{1, 1}, {1, 6}, {1, 20}});
    NoteDuration rule;
    m->generate(10, 30, nullptr, &rule);
    EXPECT_EQ(durationsOf(*m), (std::vector<int>{12, 10, 12}));
}

TEST_F(Generation, LimitDurationsCapsNotesAndRestsApart) {
    Analyzer::maxnote = 10;
    Melody m(0);
    m.notes.push_back(new Note(ofVec3f(), 60, 100, 0, 25));
    m.notes.push_back(new Note(ofVec3f(), -1, 100, 0, 25));
    m.notes.push_back(new Note(ofVec3f(), 0, 100, 0, 9000));
    m.notes.push_back(new Note(ofVec3f(), -1, 100, 0, 9000));
    m.notes.push_back(new Note(ofVec3f(), 60, 100, 0, 3));
    // Sounding notes, pitch 0 included, are capped at maxnote 10. Rests at -1 are capped
    // separately at 8000, so a rest of 25 stays.
    m.limitDurations();
    EXPECT_EQ(durationsOf(m), (std::vector<int>{10, 25, 10, 8000, 3}));
}

TEST_F(Generation, HarmonizePullsToTheTriadWithQualityChance) {
    Melody m(0);
    // The scripted 0.5 gives r = 50, and a note is pulled only when r is below quality.
    ofScriptedRandom script({0.5});
    ofSetRandomSource(&script);
    m.quality = 0;
    EXPECT_EQ(m.harmonize(61), 61);
    m.quality = 100;
    const struct {
        int step, pulled;
    } twelve[] = {{60, 60}, {61, 64}, {64, 64}, {65, 67}, {66, 67}, {67, 67},
                  {68, 60}, {69, 60}, {71, 60}, {0, 0},   {13, 16}};
    // With 12 steps, a note is pulled up to the next triad member within its octave. Steps 8 to 11
    // fall to that octave's root, so 68 and 71 both give 60, and 13 gives 16.
    for (const auto& c : twelve)
        EXPECT_EQ(m.harmonize(c.step), c.pulled) << c.step;
    m.quality = 50; // r = 50 is not below 50
    EXPECT_EQ(m.harmonize(61), 61);
    m.quality = 51;
    EXPECT_EQ(m.harmonize(61), 64);

    m.quality = 100;
    // With 19 steps per octave the triad is counted from 38, twice 19: step 3 moves up to 4 and
    // step 9 falls to the root.
    Scale::m_NumNotes = 19;
    EXPECT_EQ(m.harmonize(38 + 3), 38 + 4);
    EXPECT_EQ(m.harmonize(38 + 9), 38);
}

TEST_F(Generation, GenerateReplacesNotesAndRestartsPlayback) {
    Melody::gtype = 2;
    auto m = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    m->generate(20, 20, nullptr, nullptr);
    m->current = std::next(m->notes.begin(), 2);
    m->notes.front()->counter = 3;
    // Regenerating replaces the four notes rather than adding to them, restarts playback at the
    // first note and resets each note's counter and played state.
    m->generate(20, 20, nullptr, nullptr);
    ASSERT_EQ(m->notes.size(), 4u);
    EXPECT_EQ(m->current, m->notes.begin());
    for (const Note* n : m->notes) {
        EXPECT_EQ(n->counter, -1);
        EXPECT_EQ(n->played, 0);
    }
}
} // namespace
