#include "engine/Melody.h"
#include "gui/NoteLine.h"
#include "platform/ofAppRunner.h"
#include "platform/ofGraphics.h"
#include "platform/ofTrueTypeFont.h"
#include "support/BackBuffer.h"
#include "support/ChildProcess.h"
#include "support/DrawingCaseApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Melodies written by the staff view at the bottom of the window, each case on a cleared frame,
// checked against the back buffer before the swap. Where the marks belong follows from the staff
// font's own measures. All cases run in one window, in a child process: one loop per process.
namespace {
const ofColor black(0), green(0, 255, 0), pink(255, 170, 255);
constexpr int windowWidth = 400, windowHeight = 200;

std::vector<std::string> failures;

struct NoteSpec {
    int note, dur;
    int counter = -1;
    int played = 0;
};

// A melody in a picture 100 pixels high, centred at height y, its note at index current
// current (-1: the end of the list).
std::unique_ptr<Melody> melody(float y, const std::vector<NoteSpec>& notes, int current) {
    auto m = std::make_unique<Melody>(1);
    m->height = 100;
    m->center = ofVec3f(50, y);
    for (const NoteSpec& n : notes) {
        m->notes.push_back(new Note(ofVec3f(), n.note, 100, 0, n.dur));
        m->notes.back()->counter = n.counter;
        m->notes.back()->played = n.played;
    }
    m->current = current < 0 ? m->notes.end() : std::next(m->notes.begin(), current);
    return m;
}

// Where the view puts its marks: the top of the staff and each note's span.
struct Layout {
    int staffTop = 0;
    std::vector<float> x0, end;

    int mid(size_t i) const { return static_cast<int>((x0[i] + end[i]) / 2); }
};

Layout layoutOf(const Melody& m, bool treble) {
    static ofTrueTypeFont font = [] {
        ofTrueTypeFont f;
        f.loadFont("STAFCPE_.TTF", 20);
        return f;
    }();
    float baseline = windowHeight - (treble ? 18.75f : 31.25f);
    std::string text(1, treble ? '&' : '?');
    ofRectangle clef = font.getStringBoundingBox(text, 20, baseline);
    Layout layout;
    layout.staffTop = static_cast<int>(clef.y - 20);
    for (const Note* n : m.notes) {
        int before = static_cast<int>(font.stringWidth(text));
        text += NoteLine::glyph(*n, treble);
        layout.x0.push_back(static_cast<int>(before + clef.x));
        layout.end.push_back(layout.x0.back() + font.stringWidth(text) - before);
    }
    return layout;
}

// A one-pixel line at a whole y lies on one of the two rows beside it.
std::vector<std::string> lineAt(const BackBuffer& frame, int x, int y, ofColor want) {
    std::vector<std::string> upper = frame.mismatches({{x, y - 1, want}}, 0);
    std::vector<std::string> lower = frame.mismatches({{x, y, want}}, 0);
    return upper.empty() || lower.empty() ? std::vector<std::string>{} : lower;
}

// The glyph of a note writes a piece of staff in the melody's colour below the marks.
std::vector<std::string> glyphDrawn(const BackBuffer& frame, int x, int staffTop) {
    for (int y = staffTop; y < windowHeight; ++y) {
        ofColor c = frame.at(x, y);
        if (c.g > 128 && c.r < 64 && c.b < 64)
            return {};
    }
    return {"no glyph at x " + std::to_string(x)};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Marks for each note at its duration above the zero line, the pink mark on the marked note
// only, a glyph under each but a blank, and the zero line from the start to the last note's
// end.
std::vector<std::string> checkLine(const Melody& m, bool treble, size_t marked) {
    Layout at = layoutOf(m, treble);
    BackBuffer frame;
    std::vector<std::string> wrong;
    size_t i = 0;
    for (const Note* n : m.notes) {
        append(wrong, lineAt(frame, at.mid(i), at.staffTop - 4 - n->dur, green));
        append(wrong,
               frame.mismatches({{at.mid(i), at.staffTop - 2, i == marked ? pink : black}}, 0));
        // A blank writes nothing, not even the staff.
        bool blank = NoteLine::glyph(*n, treble) == ' ';
        if (glyphDrawn(frame, at.mid(i), at.staffTop).empty() == blank)
            wrong.push_back(std::string(blank ? "a glyph" : "no glyph") + " under note " +
                            std::to_string(i));
        ++i;
    }
    append(wrong, lineAt(frame, 22, at.staffTop - 4, green));
    append(wrong, lineAt(frame, static_cast<int>(at.end.back()) - 2, at.staffTop - 4, green));
    append(wrong, frame.mismatches({{static_cast<int>(at.end.back()) + 3, at.staffTop - 4, black},
                                    {static_cast<int>(at.end.back()) + 3, at.staffTop - 5, black}},
                                   0));
    return wrong;
}

void draw(const Melody& m) {
    NoteLine line;
    line.copyMelody(m, 0x00ff00);
    line.draw();
}

// Pitch 100 is out of the treble clef's reach, and a rest has its own glyph: both get marks.
const std::vector<NoteSpec> mixedNotes = {{60, 10}, {100, 20}, {-1, 30}, {62, 5}};

std::vector<std::string> drawTreble() {
    auto m = melody(20, mixedNotes, 0);
    draw(*m);
    return checkLine(*m, true, 0);
}

// Pitch 20 is below the bass clef's reach; the sounding note is marked, and the current one.
std::vector<std::string> drawBass() {
    auto m = melody(80, {{40, 10}, {20, 20}, {50, 15, 4, 52}}, -1);
    draw(*m);
    std::vector<std::string> wrong = checkLine(*m, false, 2);
    // The bass line lies elsewhere than a treble line would.
    int trebleTop = layoutOf(*m, true).staffTop, bassTop = layoutOf(*m, false).staffTop;
    if (std::abs(trebleTop - bassTop) < 3)
        wrong.push_back("the clefs put the marks at the same height");
    else
        append(wrong, BackBuffer().mismatches({{22, trebleTop - 4, black}}, 0));
    return wrong;
}

// Drawn at a quarter of its size, the line of many notes ends after the first note that starts
// past the window's width.
std::vector<std::string> drawPastTheEdge() {
    std::vector<NoteSpec> notes(100, {60, 8});
    auto m = melody(20, notes, -1);
    ofPushMatrix();
    ofScale(0.25f, 0.25f);
    draw(*m);
    ofPopMatrix();
    Layout at = layoutOf(*m, true);
    size_t last = 0;
    while (at.x0[last] <= windowWidth)
        ++last;
    BackBuffer frame;
    std::vector<std::string> wrong;
    auto quarter = [](float v) { return static_cast<int>(v / 4); };
    // A thin line at a quarter of a whole y lies on the row below it or the row above.
    int markY = quarter(at.staffTop - 4 - 8);
    for (size_t i : {size_t(0), last - 1}) {
        int x = quarter(at.mid(i));
        std::vector<std::string> upper = frame.mismatches({{x, markY - 1, green}}, 0);
        std::vector<std::string> lower = frame.mismatches({{x, markY, green}}, 0);
        if (!upper.empty() && !lower.empty())
            append(wrong, lower);
    }
    for (int y : {markY - 1, markY})
        append(wrong, frame.mismatches({{quarter(at.end[last]) + 2, y, black}}, 0));
    return wrong;
}

struct StaffCase {
    const char* name;
    std::function<std::vector<std::string>()> draw;
};

const std::vector<StaffCase>& staffCases() {
    static const std::vector<StaffCase> cases = {
        {"treble clef: a mark for every note, pink on the current one", drawTreble},
        {"bass clef: a mark for every note, pink on the sounding one", drawBass},
        {"a long line stops at the window's edge", drawPastTheEdge},
    };
    return cases;
}

class StaffApp : public DrawingCaseApp {
public:
    StaffApp() : DrawingCaseApp(::failures) {}

    void draw() override {
        startCases();
        for (const StaffCase& c : staffCases()) {
            beginCase();
            endCase(c.name, c.draw());
        }
    }
};

TEST(StaffView, MarksStandOverTheNotesTheFontPlaces) {
    ChildResult r = runInChild([] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, windowWidth, windowHeight, OF_WINDOW);
        ofRunApp(new StaffApp);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: 3\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("failed to load font"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
