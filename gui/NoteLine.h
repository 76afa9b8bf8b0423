#pragma once

#include "platform/ofTrueTypeFont.h"

#include <string>
#include <vector>

class Melody;
class Note;

// The staff view: a melody written along the bottom of the window as one line of staff-notation
// glyphs, each note with a mark above it whose height is its duration, and a pink mark on the
// note that plays.
//
// Threads: main thread. The frame hands it the solo and the selected melody while it copies the
// melodies under appLock (clear, then copyMelody), and has it draw what it took with no lock
// held (draw).
class NoteLine {
public:
    // Loads the staff font from the data folder; says so on the console when it cannot, and
    // then draws only the marks.
    NoteLine();

    // Forgets the melodies taken for an earlier frame.
    void clear();
    // Takes what the line shows of the melody, to be drawn in colour (0xRRGGBB).
    void copyMelody(const Melody& melody, int colour);
    // Draws the melodies taken since the last clear, in the order taken, over one another.
    void draw();

    // The glyph of a note: '=' for a rest, else the staff position of its pitch (the pitch it
    // sends while it sounds) in the treble or the bass clef; a blank for a pitch the clef's
    // glyphs do not reach.
    static char glyph(const Note& note, bool treble);

    // The text holds the clef and at most this many notes.
    static constexpr size_t maxNotes = 254;

private:
    struct Mark {
        char glyph;
        int duration;
        bool playing; // current or sounding
    };
    struct Line {
        bool treble;
        int colour;
        std::vector<Mark> marks;
    };
    void drawLine(const Line& line, int width, int height);

    ofTrueTypeFont font;
    std::vector<Line> lines;
    std::string text;
};
