#include "app/MelodyFrame.h"
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MelodyShape.h"
#include "platform/ofAppRunner.h"
#include "platform/ofGraphics.h"
#include "support/BackBuffer.h"
#include "support/DrawingCaseApp.h"
#include "support/WindowCases.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Melodies drawn as the frame drawing draws them; each case's probes read the back buffer before
// the swap. All cases run in one window, in a child process: one loop per process.
namespace {
const ofColor black(0), white(255), red(255, 0, 0), green(0, 200, 0), blue(0, 0, 255);

// Where a melody's picture lands: picture (x, y) at (x0 + s * x, y0 + s * y). Half-pixel
// origins put every point on a pixel centre, so thin lines cover the pixel probed.
struct Place {
    float x0, y0, s;

    int x(float pictureX) const { return static_cast<int>(x0 + s * pictureX); }
    int y(float pictureY) const { return static_cast<int>(y0 + s * pictureY); }
};

using Probe = PixelProbe;

// Draws the melody as a frame does: its highlight steps and its shape is copied, then drawn.
void drawMelody(Melody& m, const Place& at, bool detailed, bool filled, ofColor color) {
    bool highlighted = m.stepHighlight();
    MelodyShape shape;
    shape.copy(m, at.x0, at.y0, at.s, at.s);
    shape.draw(detailed, filled, highlighted, color);
}

struct DrawCase {
    const char* name;
    std::function<std::vector<Probe>()> draw; // draws, and gives the pixels to check
};

std::vector<std::string> failures;

// Outline: the square (10, 10)-(50, 50), centred at (30, 30). Notes, in order: (20, 20) on a
// beat, (40, 20), a silent (45, 45) on a beat, then (30, 40) and as many more there as it takes
// to make noteCount.
std::unique_ptr<Melody> squareMelody(size_t noteCount) {
    auto m = std::make_unique<Melody>(1);
    for (ofVec3f p : {ofVec3f(10, 10), ofVec3f(50, 10), ofVec3f(50, 50), ofVec3f(10, 50)})
        m->points.push_back(p);
    ofVec3f c(30, 30);
    m->setCenter(c, ofColor::white);
    if (noteCount == 0)
        return m;
    m->notes.push_back(new Note(ofVec3f(20, 20), 60, 100, 4, 2));
    m->notes.push_back(new Note(ofVec3f(40, 20), 62, 100, 0, 2));
    m->notes.push_back(new Note(ofVec3f(45, 45), 64, 0, 4, 2));
    while (m->notes.size() < noteCount)
        m->notes.push_back(new Note(ofVec3f(30, 40), 65, 100, 0, 2));
    m->current = m->notes.begin();
    return m;
}

// Pixels named by their picture point.
Probe outlineEdge(const Place& p, ofColor want) {
    return {p.x(10), p.y(30), want};
}
Probe firstNote(const Place& p, ofColor want) {
    return {p.x(20), p.y(20), want};
}
Probe secondNote(const Place& p, ofColor want) {
    return {p.x(40), p.y(20), want};
}
Probe silentNote(const Place& p) {
    return {p.x(45), p.y(45), black};
}
// Inside the note path's triangle, clear of its edges and of the centre cross.
Probe insidePath(const Place& p, ofColor want) {
    return {p.x(30), p.y(24), want};
}
// On the horizontal arm of the centre cross, inside the note path.
Probe crossArm(const Place& p, ofColor want) {
    return {static_cast<int>(p.x0 + p.s * 30) - 2, p.y(30), want};
}

std::vector<Probe> drawDetailed() {
    const Place at{100.5f, 50.5f, 2};
    auto m = squareMelody(4);
    drawMelody(*m, at, true, false, green);
    return {outlineEdge(at, green),
            {at.x(30), at.y(10), green}, // top of the outline
            {at.x(15), at.y(45), black}, // inside the outline, off the note path
            {at.x(30), at.y(20), green}, // note path between the first two notes
            {at.x(35), at.y(30), green}, // note path straight on past the silent note
            silentNote(at),
            firstNote(at, red),
            secondNote(at, green),
            crossArm(at, green),
            {at.x(30), at.y(31), green}, // vertical arm of the cross
            insidePath(at, black)};
}

std::vector<Probe> drawFilledPlain() {
    const Place at{100.5f, 50.5f, 2};
    auto m = squareMelody(4);
    drawMelody(*m, at, false, true, blue);
    return {outlineEdge(at, black), insidePath(at, blue), firstNote(at, blue), silentNote(at)};
}

// White over black shows the alpha as grey level.
std::vector<Probe> drawFilledAlpha() {
    const float shifts[] = {0, 25.9f, 300};
    const int alphas[] = {10, 35, 80};
    std::vector<Probe> probes;
    ofEnableAlphaBlending();
    for (int i = 0; i < 3; ++i) {
        const Place at{20.5f + 100 * i, 20.5f, 1};
        auto m = squareMelody(4);
        m->center.x += shifts[i];
        drawMelody(*m, at, false, true, white);
        probes.push_back(insidePath(at, ofColor(alphas[i])));
    }
    ofDisableAlphaBlending();
    return probes;
}

// A highlight of 2 whitens one frame, with its beat notes red even undetailed.
std::vector<Probe> drawHighlighted() {
    const Place first{20.5f, 20.5f, 2}, second{220.5f, 20.5f, 2};
    auto m = squareMelody(4);
    m->highlight = 2;
    drawMelody(*m, first, false, false, blue);
    drawMelody(*m, second, false, false, blue);
    if (m->highlight != 0)
        failures.push_back("highlight counted down to " + std::to_string(m->highlight));
    return {secondNote(first, white), firstNote(first, red), outlineEdge(first, black),
            secondNote(second, blue), firstNote(second, blue)};
}

// 199 notes keep the outline and 200 lose it; 19 keep the dots and 20 lose them.
std::vector<Probe> drawNoteLimits() {
    struct Size {
        size_t notes;
        ofColor outline, firstNote;
    };
    const Size sizes[] = {
        {199, green, green}, {200, black, green}, {19, green, red}, {20, green, green}};
    std::vector<Probe> probes;
    for (int i = 0; i < 4; ++i) {
        const Place at{20.5f + 110 * i, 100.5f, 1};
        auto m = squareMelody(sizes[i].notes);
        drawMelody(*m, at, true, false, green);
        probes.push_back(outlineEdge(at, sizes[i].outline));
        probes.push_back(firstNote(at, sizes[i].firstNote));
    }
    return probes;
}

// A melody without notes is its outline alone, detailed or not: no cross, no path.
std::vector<Probe> drawWithoutNotes() {
    const Place detailed{20.5f, 20.5f, 2}, plain{220.5f, 20.5f, 2};
    auto m = squareMelody(0);
    drawMelody(*m, detailed, true, false, green);
    drawMelody(*m, plain, false, false, green);
    return {outlineEdge(detailed, green), crossArm(detailed, black), outlineEdge(plain, green),
            crossArm(plain, black)};
}

// One shape kept from frame to frame follows its melody's edits and the picture's placement:
// drawn once, then copied again after a note moved, the outline grew and the picture moved.
std::vector<Probe> drawKeptShape() {
    const Place before{20.5f, 20.5f, 2}, after{220.5f, 40.5f, 3};
    auto m = squareMelody(4);
    MelodyShape shape;
    shape.copy(*m, before.x0, before.y0, before.s, before.s);
    shape.draw(true, false, false, green);
    m->notes.back()->pt = ofVec3f(20, 40);
    m->points.emplace_back(6, 50);
    m->shapeEdited();
    ofBackground(ofColor::black);
    shape.copy(*m, after.x0, after.y0, after.s, after.s);
    shape.draw(true, false, false, green);
    return {outlineEdge(before, black),
            firstNote(before, black),
            // the outline's new last point (6, 50) moves its closing edge left of (10, 30)
            {after.x(8), after.y(30), green},
            outlineEdge(after, black),
            // the path's last edge now runs down from (20, 40) to the first note
            {after.x(20), after.y(30), green},
            firstNote(after, red)};
}

// A drum hit of the kit flashes the melody's centre in the next frame only: a square on a drum
// channel, a circle on another. Square: 20 pixels wide; circle: radius 15.
std::vector<Probe> drawDrumFlash() {
    std::vector<Probe> probes;
    DrumKit::drumTypes[0] = 38;
    DrumKit::numDrumTypes = 1;
    const int instruments[] = {-1, 3};
    for (int i = 0; i < 2; ++i) {
        const Place at{20.5f + 200 * i, 20.5f, 2}, next{20.5f + 200 * i, 160.5f, 2};
        auto m = squareMelody(4);
        m->instrument = instruments[i];
        m->width = m->height = 60;
        DrumKit kit;
        kit.incMelody(m.get());
        kit.tick(0.99f, 100, 0, 1000);
        for (const Place& p : {at, next}) {
            MelodyFrame frame;
            MelodyFrame::View view{p.x0, p.y0, p.s, p.s, 10, 1, false, 0, 1};
            frame.copy(*m, view, MelodyFrame::Role::other, nullptr);
            frame.draw(nullptr);
        }
        ofColor flash(200);
        bool square = instruments[i] < 0;
        probes.push_back({at.x(34), at.y(34), flash});
        probes.push_back({at.x(36), at.y(30), square ? black : flash});
        probes.push_back({next.x(34), next.y(34), black});
    }
    return probes;
}

const std::vector<DrawCase>& drawCases() {
    static const std::vector<DrawCase> cases = {
        {"detailed: outline, note path, dots and cross", drawDetailed},
        {"filled, not detailed: the note path alone, filled", drawFilledPlain},
        {"filled alpha grows with the distance moved, up to 80", drawFilledAlpha},
        {"highlight draws white, then the own colour", drawHighlighted},
        {"note counts that drop the outline and the dots", drawNoteLimits},
        {"no notes: outline only", drawWithoutNotes},
        {"a kept shape follows edits and placement", drawKeptShape},
        {"a drum hit flashes the centre once", drawDrumFlash},
    };
    return cases;
}

class MelodyDrawApp : public DrawingCaseApp {
public:
    MelodyDrawApp() : DrawingCaseApp(::failures) {}

    void draw() override {
        startCases();
        for (const DrawCase& c : drawCases())
            runCase(c);
    }

private:
    void runCase(const DrawCase& c) {
        beginCase();
        std::vector<Probe> probes = c.draw();
        // Blending rounds to within a level or two.
        endCase(c.name, BackBuffer().mismatches(probes, 3));
    }
};

TEST(MelodyDraw, OutlinePathDotsAndCrossLandWhereTheirPointsMap) {
    expectWindowCases([] { return new MelodyDrawApp; }, 480, 360, 8);
}
} // namespace
