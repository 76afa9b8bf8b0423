/*
 * Tests NoteDuration. init reads scale and count settings and prints the three scales.
 * getDurationScale picks a scale from how many notes a melody has. setDuration turns a note's
 * distance from the previous note into a tick count. assignDurations applies both to every note of
 * a melody, treating its outline as closed. The helpers build melodies from bare points and read
 * their durations back, and configured captures what init prints. A subclass checks that
 * assignDurations goes through the overridable hooks, and the last test pins getIniFloat's
 * parsing.
 */
#include "engine/Duration.h"
#include "engine/Melody.h"
#include "platform/ofxIniSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {
// Each note starts with duration 99, so a note the code under test skips stays visible in the
// results. current is pointed at the rebuilt list's first note.
void setNotes(Melody& m, const std::vector<ofVec3f>& pts) {
    m.clear();
    for (const ofVec3f& p : pts)
        m.notes.push_back(new Note(p, 60, 100, 0, 99));
    m.current = m.notes.begin();
}

std::vector<int> durations(const Melody& m) {
    std::vector<int> out;
    for (const Note* n : m.notes)
        out.push_back(n->dur);
    return out;
}

// Parses the ini text, runs init and captures its stdout, handing the printed text back only when
// echo is non-null.
NoteDuration configured(const std::string& ini, std::string* echo = nullptr) {
    ofxIniSettings settings;
    settings.parse(ini);
    NoteDuration d;
    testing::internal::CaptureStdout();
    d.init(settings);
    std::string out = testing::internal::GetCapturedStdout();
    if (echo)
        *echo = out;
    return d;
}

TEST(Duration, InitReadsKeysAndEchoesScales) {
    std::string echo;
    NoteDuration d = configured("", &echo);
    // With no keys set, the scales are short 2, medium 1 and long 0.2, and the counts are 20, 50
    // and 200.
    EXPECT_EQ(echo, "2 1 0.2\n");
    EXPECT_EQ(d.dscaleShort, 2.0f);
    EXPECT_EQ(d.dscaleLong, 0.2f);
    EXPECT_EQ(d.cntShort, 20);
    EXPECT_EQ(d.cntMedium, 50);
    EXPECT_EQ(d.cntLong, 200);

    // cnt.short=0x10 reads as 16, so the count keys accept hexadecimal. Keys left out, such as
    // dscale.medium, keep their defaults.
    d = configured("dscale.short=3.5\ndscale.long=fast\ncnt.short=0x10\ncnt.long=7\n", &echo);
    EXPECT_EQ(echo, "3.5 1 0\n");
    EXPECT_EQ(d.dscaleLong, 0.0f); // no number reads as 0
    EXPECT_EQ(d.cntShort, 16);
    EXPECT_EQ(d.cntLong, 7);
}

TEST(Duration, ScaleByNoteCountThresholds) {
    NoteDuration d = configured("dscale.short=2\ndscale.medium=1\ndscale.long=0.5\n");
    // A melody with fewer than cntShort (20) notes gets the short scale, 20 through cntLong (200)
    // get the medium one, and more than 200 get the long one. An empty melody counts as short.
    const struct {
        int notes;
        float scale;
    } cases[] = {{0, 2}, {19, 2}, {20, 1}, {200, 1}, {201, 0.5f}};
    for (const auto& c : cases) {
        Melody m(0);
        setNotes(m, std::vector<ofVec3f>(c.notes, ofVec3f(1, 1)));
        EXPECT_EQ(d.getDurationScale(&m), c.scale) << c.notes << " notes";
    }
}

TEST(Duration, SetDurationRoundsDistanceUp) {
    NoteDuration d = configured("");
    // The duration is the distance times the scale, rounded up and held at 0 or above. For
    // example, 3-4-5 at scale 2 gives 10, 7.1 gives 8 while exactly 7 stays 7, NaN gives 0 and
    // infinity gives INT_MAX. The returned value is also stored in the note.
    const struct {
        ofVec3f from, to;
        float scale;
        int dur;
    } cases[] = {
        {{0, 0}, {7.1f, 0}, 1.0f, 8}, {{0, 0}, {7, 0}, 1.0f, 7},
        {{0, 0}, {3, 4}, 2.0f, 10},   {{5, 5}, {5, 5}, 2.0f, 0},
        {{0, 0}, {3, 4}, -1.0f, 0}, // never below 0
        {{0, 0}, {3, 4}, NAN, 0},     {{0, 0}, {3, 4}, INFINITY, INT_MAX},
    };
    for (const auto& c : cases) {
        Note previous(c.from, 60, 100, 0, 0);
        Note note(c.to, 60, 100, 0, 0);
        EXPECT_EQ(d.setDuration(&note, &previous, c.scale), c.dur) << c.scale;
        EXPECT_EQ(note.dur, c.dur);
    }
}

// Four notes is below cntShort, so the scale is 2, and each side of 10 px gives 20, the first note
// included through the closing edge.
TEST(Duration, AssignTimesEachNoteFromThePreviousOnTheClosedOutline) {
    NoteDuration d = configured("");
    Melody square(0);
    setNotes(square, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    d.assignDurations(&square);
    EXPECT_EQ(durations(square), (std::vector<int>{20, 20, 20, 20}));

    // The second and third notes lie 3 and 4 px from their predecessors, doubled to 6 and 8.
    Melody open(1);
    setNotes(open, {{0, 0}, {3, 0}, {3, 4}});
    d.assignDurations(&open);
    EXPECT_EQ(durations(open), (std::vector<int>{10, 6, 8})); // first from last: 5 * 2

    // A lone note's previous note is itself, so the distance and the duration are 0.
    Melody single(2);
    setNotes(single, {{4, 4}});
    d.assignDurations(&single);
    EXPECT_EQ(durations(single), (std::vector<int>{0}));

    // An empty melody must pass through without touching anything.
    Melody empty(3);
    d.assignDurations(&empty);
    EXPECT_TRUE(empty.notes.empty());
}

TEST(Duration, LongMelodyWithUnreadableScaleGetsZero) {
    // With cnt.long=2, three notes fall on the long scale, which "abc" reads as 0, so every
    // product is 0.
    NoteDuration d = configured("dscale.long=abc\ncnt.short=1\ncnt.long=2\n");
    Melody m(0);
    setNotes(m, {{0, 0}, {10, 0}, {10, 10}});
    d.assignDurations(&m);
    EXPECT_EQ(durations(m), (std::vector<int>{0, 0, 0}));
}

// A rule whose hooks are replaced must be reached through them.
class FixedDuration : public NoteDuration {
public:
    // Stores the truncated scale. Since getDurationScale returns 3, each note ends at 3 only if
    // assignDurations calls both virtuals.
    int setDuration(Note* note, Note*, float scale) override {
        return note->dur = static_cast<int>(scale);
    }
    float getDurationScale(Melody*) override { return 3; }
};

TEST(Duration, AssignUsesTheReplaceableHooks) {
    FixedDuration d;
    Melody m(0);
    setNotes(m, {{0, 0}, {10, 0}});
    d.assignDurations(&m);
    EXPECT_EQ(durations(m), (std::vector<int>{3, 3}));
}

TEST(IniFloat, ReadsTextAsAtof) {
    ofxIniSettings settings;
    // Non-numeric text reads as 0 and a numeric prefix is kept. An empty value falls back as an
    // absent key does, and a magnitude beyond a float becomes plus or minus infinity.
    settings.parse("a=1.5\nb=oops\nc=2.5x\nd=\ne=1e300\nf=-1e300\n");
    const struct {
        const char* key;
        const char* fallback;
        float value;
    } cases[] = {{"a", "9", 1.5f},     {"b", "9", 0.0f},      {"c", "9", 2.5f},
                 {"d", "0.25", 0.25f}, {"absent", "7", 7.0f}, {"e", "0", INFINITY},
                 {"f", "0", -INFINITY}};
    for (const auto& c : cases)
        EXPECT_EQ(settings.getIniFloat(c.key, c.fallback), c.value) << c.key;
}
} // namespace
