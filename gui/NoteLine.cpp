#include "NoteLine.h"

#include "engine/Melody.h"
#include "engine/Note.h"
#include "platform/ofAppRunner.h"
#include "platform/ofConsole.h"
#include "platform/ofGraphics.h"

#include <ostream>

namespace {
// Entry i is the staff position (or its sharp) of the clef's lowest pitch + i.
const char trebleGlyphs[] = "zZxXcvVbBnNmaAsSdfFgGhHjqQwWerRtTyYu1!2@34$5%6^7";
const char bassGlyphs[] = "zxXcCvVbnNmMasSdDfFghHjJqwWeErRtyYuU12@3#4$56^77";
constexpr int glyphCount = sizeof trebleGlyphs - 1;
static_assert(sizeof bassGlyphs - 1 == glyphCount, "both clefs reach as many pitches");
constexpr int trebleLowest = 48, bassLowest = 28;
constexpr char trebleClef = '&', bassClef = '?', rest = '=';
// The line starts here; its baseline lies this far above the bottom of the window.
constexpr float left = 20;
constexpr float trebleBaseline = 18.75f, bassBaseline = 31.25f;
constexpr int playingColour = 0xffaaff;
} // namespace

NoteLine::NoteLine() {
    if (!font.loadFont("STAFCPE_.TTF", 20))
        ofConsoleOut() << "****** failed to load font" << std::endl;
}

char NoteLine::glyph(const Note& note, bool treble) {
    if (note.note < 0)
        return rest;
    int pitch = note.counter > 0 ? note.played : note.note;
    int index = pitch - (treble ? trebleLowest : bassLowest);
    if (index < 0 || index >= glyphCount)
        return ' ';
    return (treble ? trebleGlyphs : bassGlyphs)[index];
}

void NoteLine::clear() {
    lines.clear();
}

void NoteLine::copyMelody(const Melody& melody, int colour) {
    Line line{melody.center.y < melody.height / 2, colour, {}};
    std::list<Note*>::const_iterator current = melody.current;
    for (auto it = melody.notes.begin(); it != melody.notes.end() && line.marks.size() < maxNotes;
         ++it) {
        const Note& note = **it;
        line.marks.push_back(
            {glyph(note, line.treble), note.dur, it == current || note.counter > 0});
    }
    lines.push_back(std::move(line));
}

void NoteLine::draw() {
    int width = ofGetWidth(), height = ofGetHeight();
    if (width == 0 || height == 0)
        return;
    for (const Line& line : lines) {
        ofPushStyle();
        ofSetHexColor(line.colour);
        ofFill();
        drawLine(line, width, height);
        ofPopStyle();
    }
}

// The marks stand on staffTop, 20 pixels above the clef. Each note's glyph starts where the
// text before it ends, as the font measures it: blanks count their advance, so a note out of
// the clef's reach still gets its marks. The text is measured once, not once per note.
void NoteLine::drawLine(const Line& line, int width, int height) {
    float baseline = height - (line.treble ? trebleBaseline : bassBaseline);
    text.assign(1, line.treble ? trebleClef : bassClef);
    for (const Mark& mark : line.marks)
        text += mark.glyph;
    std::vector<float> widths = font.leadingWidths(text);
    ofRectangle clef = font.getStringBoundingBox(text.substr(0, 1), left, baseline);
    int staffTop = static_cast<int>(clef.y - 20);
    float end = clef.x + clef.width;
    size_t shown = 0;
    while (shown < line.marks.size()) {
        const Mark& mark = line.marks[shown];
        int before = static_cast<int>(widths[shown]);
        int x0 = static_cast<int>(before + clef.x);
        end = x0 + widths[shown + 1] - before;
        if (mark.playing) {
            ofSetHexColor(playingColour);
            ofSetLineWidth(3);
            ofLine(x0, staffTop - 2, end, staffTop - 2);
            ofSetHexColor(line.colour);
            ofSetLineWidth(1);
        }
        ofLine(x0, staffTop - 4 - mark.duration, end, staffTop - 4 - mark.duration);
        ++shown;
        if (x0 > width)
            break;
    }
    ofLine(left, staffTop - 4, end, staffTop - 4);
    text.resize(shown + 1);
    font.drawString(text, left, baseline);
}
