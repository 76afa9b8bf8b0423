/*
 * Checks Melody and Note as plain data, without playback: initial values, how setCenter derives
 * distances and dynamic from the outline, what copy carries over or resets, how extreme thins
 * notes by distance, clear, getSenderSet's choice of outputs by destination, note distance and
 * Note::noteString. Helpers build melodies from an outline or from notes on the x axis and read
 * back each note's distance from the centre. noteString reads the global Scale::m_NumNotes, which
 * its test sets and then puts back to 0.
 */
#include "engine/Melody.h"
#include "engine/Scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// A melody whose outline is the given points, centred at c.
Melody* shape(int id, const std::vector<ofVec3f>& outline, ofVec3f c) {
    // The caller owns the returned melody; the tests wrap it in a unique_ptr.
    Melody* m = new Melody(id);
    for (const ofVec3f& p : outline)
        m->points.push_back(p);
    // setCenter is where maxDist, minDist, dynamic, origin and colour come from, so the points
    // must be in place first.
    m->setCenter(c, ofColor(10, 20, 30));
    return m;
}

// Notes on the x axis at the given distances from a centre at the origin.
void setNotesAtDistances(Melody& m, const std::vector<float>& distances) {
    m.clear();
    for (float d : distances)
        m.notes.push_back(new Note(ofVec3f(d, 0), 60, 100, 0, 2));
    // current and totalDur are set by hand to match the new notes; each note lasts 2, so totalDur
    // is twice the count.
    m.current = m.notes.begin();
    m.totalDur = m.sumDurations();
}

std::vector<float> distancesOf(const Melody& m) {
    std::vector<float> out;
    for (const Note* n : m.notes)
        out.push_back(n->distance(m.center));
    return out;
}

TEST(MelodyModel, NewMelodyHasInitialValues) {
    Melody m(4);
    EXPECT_EQ(m.id, 4);
    EXPECT_EQ(m.originId, -1);
    EXPECT_TRUE(m.paused);
    EXPECT_EQ(m.quality, 50);
    EXPECT_EQ(m.instrument, -1);
    EXPECT_EQ(m.legato, 1.0f);
    EXPECT_EQ(m.dynamic, 0.5f);
    EXPECT_EQ(m.dest, Melody::DEST_MIDI);
    EXPECT_EQ(m.current, m.notes.end());
    EXPECT_EQ(m.color, ofColor::white);
}

TEST(MelodyModel, SetCenterGivesDistancesAndDynamic) {
    std::unique_ptr<Melody> m(shape(0, {{10, 0}, {0, 4}, {-6, 0}}, ofVec3f(0, 0)));
    // Distances from the origin are 10, 4 and 6, so max 10 and min 4; the expected dynamic 0.6
    // equals 1 - 4 / 10.
    EXPECT_FLOAT_EQ(m->maxDist, 10);
    EXPECT_FLOAT_EQ(m->minDist, 4);
    EXPECT_FLOAT_EQ(m->dynamic, 0.6f);
    EXPECT_EQ(m->color, ofColor(10, 20, 30));
    EXPECT_EQ(m->origin, ofVec3f(0, 0));

    std::unique_ptr<Melody> circle(shape(1, {{5, 0}, {0, 5}, {-5, 0}, {0, -5}}, ofVec3f(0, 0)));
    // Every point lies 5 away; the expected dynamic here is 1.
    EXPECT_EQ(circle->dynamic, 1.0f);

    // The outline's z is ignored; the centre's is not.
    std::unique_ptr<Melody> lifted(shape(2, {{3, 0, 99}}, ofVec3f(0, 0, 4)));
    // The point counts as (3, 0, 0), so its distance to (0, 0, 4) is sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(lifted->maxDist, 5);
}

TEST(MelodyModel, SetCenterWithoutPoints) {
    Melody m(0);
    ofVec3f c(1, 1);
    m.setCenter(c, ofColor::red);
    // Without points maxDist and minDist keep the start values of the search, 0 and 1e30.
    EXPECT_EQ(m.maxDist, 0);
    EXPECT_EQ(m.minDist, 1e30f);
}

TEST(MelodyModel, CopyTakesShapeAndSettings) {
    std::unique_ptr<Melody> m(shape(3, {{10, 0}, {0, 4}, {-6, 0}}, ofVec3f(0, 0)));
    // Moving the centre directly leaves maxDist at 10; the copy recomputes from (1, 0): (10, 0) is
    // 9 away, the others about 4.1 and 7.
    m->center = ofVec3f(1, 0);
    m->paused = false;
    m->dest = Melody::DEST_MIDI_OSC;
    m->echo = 3;
    m->maxVelocity = true;
    m->instrument = 258;
    m->legato = 0.5f;
    m->history = "ruz";
    m->highlight = 7;
    setNotesAtDistances(*m, {1, 2});

    std::unique_ptr<Melody> c(m->copy(9));
    ASSERT_TRUE(c);
    // copy marks the source as copied, never the new melody.
    EXPECT_TRUE(m->copied);
    EXPECT_FALSE(c->copied);
    EXPECT_EQ(c->id, 9);
    EXPECT_EQ(c->originId, 3);
    EXPECT_EQ(c->points, m->points);
    EXPECT_EQ(c->center, ofVec3f(1, 0));
    EXPECT_EQ(c->origin, ofVec3f(1, 0));
    EXPECT_FLOAT_EQ(c->maxDist, 9);
    EXPECT_FALSE(c->paused);
    EXPECT_EQ(c->instrument, 258);
    EXPECT_EQ(c->legato, 0.5f);
    EXPECT_EQ(c->history, "ruz");
    EXPECT_EQ(c->totalDur, m->totalDur);
    // Reset in the copy.
    EXPECT_EQ(c->dest, Melody::DEST_MIDI);
    EXPECT_EQ(c->echo, 0);
    EXPECT_FALSE(c->maxVelocity);
    EXPECT_EQ(c->highlight, 0);
    EXPECT_TRUE(c->notes.empty());
    EXPECT_EQ(c->drumState, nullptr);

    // A copy of a copy keeps originId 3, the id of the melody the chain began with.
    std::unique_ptr<Melody> cc(c->copy(10));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->originId, 3);
    EXPECT_TRUE(c->copied);
}

TEST(MelodyModel, CopyOfShapeOnItsCentreIsRejected) {
    // Both points lie on the centre, so maxDist is 0; copy then returns nullptr and leaves the
    // source unmarked.
    std::unique_ptr<Melody> m(shape(5, {{2, 2}, {2, 2}}, ofVec3f(2, 2)));
    EXPECT_EQ(m->maxDist, 0);
    EXPECT_EQ(m->copy(6), nullptr);
    EXPECT_FALSE(m->copied);
}

struct ExtremeCase {
    std::vector<float> before;
    std::vector<float> after;
};

TEST(MelodyModel, ExtremeKeepsLocalExtremes) {
    // Each pair gives note distances before and after extreme; in 9, 1, 5, 6, 2 only 5, lying
    // between its neighbours 1 and 6, is removed.
    const ExtremeCase cases[] = {
        {{5, 9, 7, 8}, {5, 9, 7, 8}},
        {{5, 6, 7, 8}, {5, 8}},
        {{5, 6, 7}, {5, 6, 7}}, // three notes or fewer: untouched
        {{4, 4, 4, 4, 4}, {4}}, // ties go; the last note is never judged
        {{1, 9, 2, 8, 3, 7}, {1, 9, 2, 8, 3, 7}},
        {{9, 1, 5, 6, 2}, {9, 1, 6, 2}},
    };
    for (const ExtremeCase& c : cases) {
        Melody m(0);
        setNotesAtDistances(m, c.before);
        m.extreme();
        EXPECT_EQ(distancesOf(m), c.after);
        // extreme recomputes totalDur from the notes left, 2 per note.
        EXPECT_EQ(m.totalDur, 2 * static_cast<int>(c.after.size()));
        // With more than three notes extreme sets current back to the first note.
        if (c.before.size() > 3) {
            EXPECT_EQ(m.current, m.notes.begin());
        }
    }
}

TEST(MelodyModel, ClearEmptiesNotes) {
    Melody m(0);
    setNotesAtDistances(m, {1, 2, 3});
    m.clear();
    EXPECT_TRUE(m.notes.empty());
    EXPECT_EQ(m.totalDur, 0);
    EXPECT_FALSE(m.hasNotes());
}

TEST(MelodyModel, SenderSetFollowsDestination) {
    Melody m(0);
    // These pointers are only compared, never called through.
    auto* midi = reinterpret_cast<MidiOut*>(0x10);
    auto* osc = reinterpret_cast<OscSender*>(0x20);
    auto* serial = reinterpret_cast<SerialSender*>(0x30);
    auto* audio = reinterpret_cast<AudioSampler*>(0x40);
    m.midiOut = midi;
    m.osc = osc;
    m.serial = serial;
    m.audio = audio;
    struct Row {
        int dest;
        MidiOut* midi;
        OscSender* osc;
        SerialSender* serial;
        AudioSampler* audio;
    };
    // Destination 0 gives MIDI only, 1 OSC, 2 MIDI and OSC, 3 serial and 4 the audio sampler;
    // every other sender in the set is null.
    const Row rows[] = {{0, midi, nullptr, nullptr, nullptr},
                        {1, nullptr, osc, nullptr, nullptr},
                        {2, midi, osc, nullptr, nullptr},
                        {3, nullptr, nullptr, serial, nullptr},
                        {4, nullptr, nullptr, nullptr, audio}};
    for (const Row& r : rows) {
        m.dest = r.dest;
        SenderSet& s = m.getSenderSet();
        EXPECT_EQ(s.midiOut, r.midi) << r.dest;
        EXPECT_EQ(s.osc, r.osc) << r.dest;
        EXPECT_EQ(s.serial, r.serial) << r.dest;
        EXPECT_EQ(s.audio, r.audio) << r.dest;
    }
}

TEST(NoteModel, NewNoteAndDistance) {
    Note n(ofVec3f(3, 4, 7), 60, 90, 2, 5);
    EXPECT_EQ(n.played, 0);
    EXPECT_EQ(n.counter, -1);
    // The note's own z is ignored and the other point's is kept: (3, 4) is 5 from the origin and 2
    // from (3, 4, 2).
    EXPECT_FLOAT_EQ(n.distance(ofVec3f(0, 0)), 5);
    EXPECT_FLOAT_EQ(n.distance(ofVec3f(3, 4, 2)), 2);
}

TEST(NoteModel, NoteString) {
    struct Row {
        int steps;
        int step;
        const char* text;
    };
    // With 0 steps a name is octave then pitch class, 60 as 5C. Otherwise it is octave / position
    // in the scale: with 19 steps 55 = 2 * 19 + 17 gives 2/H; with 40 steps 36 gives 0/-; a
    // negative step gives P.
    const Row rows[] = {{0, -1, "P"},    {0, 60, "5C"},   {0, 61, "5C#"},  {0, 0, "0C"},
                        {0, 11, "0B"},   {19, 23, "1/4"}, {19, 55, "2/H"}, {19, -3, "P"},
                        {36, 35, "0/Z"}, {40, 36, "0/-"}, {40, 41, "1/1"}};
    for (const Row& r : rows) {
        Scale::m_NumNotes = r.steps;
        EXPECT_EQ(Note::noteString(r.step), r.text) << r.steps << " " << r.step;
    }
    // Scale::m_NumNotes is global; setting it back to 0 keeps later tests on chromatic names.
    Scale::m_NumNotes = 0;
}
} // namespace
