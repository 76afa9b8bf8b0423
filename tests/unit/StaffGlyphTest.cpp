#include "engine/Note.h"
#include "gui/NoteLine.h"

#include <gtest/gtest.h>

// Which glyph of the staff font stands for a note.
namespace {
TEST(StaffGlyph, APitchPicksItsStaffPositionOrSharpInTheClef) {
    struct Case {
        bool treble;
        int note, counter, played;
        char glyph;
    } cases[] = {
        // The treble clef reaches 48 to 95; C4 is 'a', its sharp 'A'.
        {true, 48, -1, 0, 'z'},
        {true, 49, -1, 0, 'Z'},
        {true, 60, -1, 0, 'a'},
        {true, 61, -1, 0, 'A'},
        {true, 64, -1, 0, 'd'},
        {true, 95, -1, 0, '7'},
        {true, 47, -1, 0, ' '},
        {true, 96, -1, 0, ' '},
        {true, 100, -1, 0, ' '},
        // The bass clef reaches 28 to 75; its last two pitches share the glyph '7'.
        {false, 28, -1, 0, 'z'},
        {false, 32, -1, 0, 'C'},
        {false, 43, -1, 0, 'd'},
        {false, 74, -1, 0, '7'},
        {false, 75, -1, 0, '7'},
        {false, 27, -1, 0, ' '},
        {false, 20, -1, 0, ' '},
        {false, 76, -1, 0, ' '},
        // A sounding note shows the pitch it sends; an ended or waiting one its own.
        {true, 60, 3, 62, 's'},
        {true, 60, 0, 62, 'a'},
        {true, 60, 1, 100, ' '},
        {false, 60, 2, 30, 'X'},
        // A rest is a rest, also while it runs.
        {true, -1, -1, 0, '='},
        {false, -1, 5, 60, '='},
        {true, -3, 0, 0, '='},
    };
    for (const Case& c : cases) {
        Note note(ofVec3f(), c.note, 100, 0, 4);
        note.counter = c.counter;
        note.played = c.played;
        EXPECT_EQ(NoteLine::glyph(note, c.treble), c.glyph)
            << (c.treble ? "treble " : "bass ") << c.note << " counter " << c.counter << " played "
            << c.played;
    }
}
} // namespace
