// The reference drawing needs glWindowPos, declared by glext.h only with its prototypes.
#define GL_GLEXT_PROTOTYPES

#include "app/LabelBatch.h"
#include "engine/Melody.h"
#include "engine/MelodyShape.h"
#include "platform/ofAppRunner.h"
#include "platform/ofBitmapStringBatch.h"
#include "platform/ofGraphics.h"
#include "platform/ofImage.h"
#include "platform/ofOutline.h"
#include "support/BackBuffer.h"
#include "support/DrawingCaseApp.h"
#include "support/TempFolder.h"
#include "support/WindowCases.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Text drawn as batches of glyph quads, labels gathered, outlines drawn from vertex arrays, a
// melody's kept shape and pictures copied back from the window, against the drawing they
// replace: each case is drawn
// both ways on a cleared frame, and every pixel of the two frames must agree. All cases run in one
// window, in a child process.
namespace {
std::vector<std::string> failures;

// Text one glyph at a time: a window position for each line, then a GLUT bitmap per glyph.
void textGlyphByGlyph(const std::string& text, float x, float y) {
    ofForEachBitmapLine(text, x, y, [](const std::string& line, double wx, double wy) {
        glWindowPos2d(wx, wy);
        for (unsigned char c : line)
            glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
    });
}

using TextDrawer = std::function<void(const std::string&, float, float)>;

struct TextCase {
    const char* name;
    std::function<void(const TextDrawer&)> draw;
};

std::string everyCharacter(int from, int to) {
    std::string text;
    for (int c = from; c <= to; ++c)
        text += static_cast<char>(c);
    return text;
}

const std::vector<TextCase>& textCases() {
    static const std::vector<TextCase> cases = {
        {"every character of the font, line breaks included",
         [](const TextDrawer& text) {
             for (int row = 0; row < 8; ++row)
                 text(everyCharacter(std::max(1, row * 32), row * 32 + 31), 4, 20 + 30 * row);
         }},
        {"positions between pixels",
         [](const TextDrawer& text) {
             const float offsets[] = {0, 0.25f, 0.5f, 0.75f, 0.9999f, 0.99995f};
             for (int i = 0; i < 6; ++i) {
                 ofSetColor(ofColor(40 * i + 55, 255 - 30 * i, 90));
                 text("(12) 5C# d 4/2", 10 + 70 * (i % 2) + offsets[i], 30 + 20 * i + offsets[i]);
             }
         }},
        {"moved and scaled by the matrix, glyphs unscaled",
         [](const TextDrawer& text) {
             ofPushMatrix();
             ofTranslate(37.3f, 12.6f);
             ofScale(1.7f, 1.7f);
             ofSetHexColor(0xffdd00);
             text("bpm=60 tick=200/200ms", 10, 20);
             ofPopMatrix();
         }},
        {"blended over colours",
         [](const TextDrawer& text) {
             ofSetColor(0, 0, 200);
             ofRect(0, 0, 300, 100);
             ofEnableAlphaBlending();
             ofSetColor(255, 200, 0, 100);
             text("HALF SEEN", 20, 30);
             ofSetColor(0, 255, 255, 200);
             text("MOSTLY SEEN", 20, 60);
         }},
        {"unblended, alpha 0 still writes the colour",
         [](const TextDrawer& text) {
             ofSetColor(0, 255, 0, 0);
             text("SEEN AT ALPHA 0", 20, 60);
         }},
        {"partly outside the window",
         [](const TextDrawer& text) {
             text("left edge", -13.5f, 40);
             text("top edge", 50, 5);
             text("right edge of the window", ofGetWidth() - 40.f, 80);
             text("bottom", 100, ofGetHeight() + 8.f);
         }},
        {"far beyond every edge, past the range of an int",
         [](const TextDrawer& text) {
             text("on the window", 20, 40);
             for (float far : {3e9f, -3e9f}) {
                 text("far", 20, far);
                 text("far", far, 60);
             }
         }},
        {"several lines",
         [](const TextDrawer& text) { text("first\nsecond line\n\nfourth", 30.5f, 40.5f); }},
    };
    return cases;
}

// Draws the closed shape through the points, as often as asked.
using ShapeDrawer = std::function<void(const std::vector<ofVec3f>&, int times)>;

void shapeImmediate(const std::vector<ofVec3f>& points, int times) {
    for (int i = 0; i < times; ++i) {
        ofBeginShape();
        for (const ofVec3f& p : points)
            ofVertex(p.x, p.y);
        ofEndShape(true);
    }
}

// One outline drawn again and again: later drawings reuse the fill made by the first.
void shapeFromArrays(const std::vector<ofVec3f>& points, int times) {
    ofOutline outline;
    for (const ofVec3f& p : points)
        outline.addVertex(p.x, p.y);
    for (int i = 0; i < times; ++i)
        outline.draw();
}

// An L: concave, with its notch at the top right.
std::vector<ofVec3f> lShape(float x, float y) {
    return {{x + 20, y + 20},  {x + 40, y + 20},   {x + 40, y + 80},
            {x + 100, y + 80}, {x + 100, y + 100}, {x + 20, y + 100}};
}

// A five-pointed star in one stroke: its edges cross.
std::vector<ofVec3f> star(float cx, float cy, float radius) {
    std::vector<ofVec3f> points;
    for (int k = 0; k < 5; ++k) {
        double angle = (-90 + 144 * k) * M_PI / 180;
        points.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return points;
}

// A wobbly ring of points between pixels, as a scaled picture outline gives.
std::vector<ofVec3f> wobble(float cx, float cy, float radius, int count) {
    std::vector<ofVec3f> points;
    for (int k = 0; k < count; ++k) {
        double angle = 2 * M_PI * k / count;
        double r = radius * (1 + 0.2 * std::sin(7 * angle));
        points.emplace_back(cx + 0.37f * k / count + r * std::cos(angle),
                            cy + r * 1.31 * std::sin(angle));
    }
    return points;
}

struct ShapeCase {
    const char* name;
    std::function<void(const ShapeDrawer&)> draw;
};

const std::vector<ShapeCase>& shapeCases() {
    static const std::vector<ShapeCase> cases = {
        {"filled concave and crossing outlines",
         [](const ShapeDrawer& shape) {
             shape(lShape(0, 0), 1);
             shape(star(200, 60, 40), 1);
             shape(wobble(330, 200, 60, 400), 1);
         }},
        {"outlines of line widths 1, 2 and 6",
         [](const ShapeDrawer& shape) {
             ofNoFill();
             const float widths[] = {1, 2, 6};
             for (int i = 0; i < 3; ++i) {
                 ofSetLineWidth(widths[i]);
                 shape(lShape(110.f * i, 0), 1);
                 shape(star(60 + 150.f * i, 200, 45), 1);
                 shape(wobble(60 + 150.f * i, 300, 30, 150), 1);
             }
         }},
        {"blended fills and lines, as the dark display modes draw",
         [](const ShapeDrawer& shape) {
             ofSetColor(200, 60, 0);
             ofRect(0, 0, 480, 120);
             ofEnableAlphaBlending();
             ofSetColor(255, 255, 255, 10);
             shape(star(100, 60, 50), 3);
             ofSetColor(0, 200, 255, 80);
             shape(wobble(300, 100, 50, 300), 1);
             ofNoFill();
             ofSetLineWidth(2);
             ofSetColor(255, 255, 0, 50);
             shape(wobble(200, 250, 70, 300), 1);
             ofDisableAlphaBlending();
         }},
        {"one and two points",
         [](const ShapeDrawer& shape) {
             shape({{50, 50}}, 1);
             shape({{60, 60}, {120, 90}}, 1);
             ofNoFill();
             shape({{150, 50}}, 1);
             shape({{160, 60}, {220, 90}}, 1);
         }},
        {"moved and scaled by the matrix",
         [](const ShapeDrawer& shape) {
             ofPushMatrix();
             ofTranslate(40.5f, 20.25f);
             ofScale(1.5f, 1.5f);
             shape(wobble(100, 100, 40, 200), 1);
             ofNoFill();
             shape(star(220, 100, 40), 1);
             ofPopMatrix();
         }},
    };
    return cases;
}

// A melody whose notes sound at every point of its wobbly outline, in order: the note path runs
// along the outline. The melody display draws, unblended, the outline in width 1, the path in
// width 2 over it, and the centre cross; the kept shape leaves out the outline the path covers.
void melodyImmediate() {
    std::vector<ofVec3f> ring = wobble(240, 180, 90, 120);
    ofColor colour(200, 120, 40);
    ofNoFill();
    ofSetColor(colour);
    ofSetLineWidth(1);
    shapeImmediate(ring, 1);
    ofSetLineWidth(2);
    shapeImmediate(ring, 1);
    ofFill();
    ofSetColor(colour);
    ofLine(237, 180, 243, 180);
    ofLine(240, 177, 240, 183);
}

void melodyFromKeptShape() {
    Melody m(1);
    m.points = wobble(240, 180, 90, 120);
    ofVec3f centre(240, 180);
    m.setCenter(centre, ofColor::white);
    for (const ofVec3f& p : m.points)
        m.notes.push_back(new Note(p, 60, 100, 0, 2));
    m.current = m.notes.begin();
    MelodyShape shape;
    shape.copy(m, 0, 0, 1, 1);
    shape.draw(true, false, false, ofColor(200, 120, 40));
}

// Labels and discs in turns: some discs cover labels drawn before them, some lie apart, and
// labels cover each other. Drawn straight away, or with the labels gathered into batches that
// are drawn before the first disc that may cover one of them.
void labelsAndDiscs(LabelBatch* labels) {
    for (int i = 0; i < 12; ++i) {
        float x = 20 + 35.f * i, y = 60 + 20.f * (i % 3);
        ofSetColor(ofColor(60 + 15 * i, 255 - 12 * i, 120));
        std::string text = "(" + std::to_string(i) + ") 5C# d 4/2";
        if (labels)
            labels->add(text, x, y);
        else
            ofDrawBitmapString(text, x, y);
        float cx = i % 2 ? x + 30 : x + 10, cy = i % 2 ? y - 4 : y + 150;
        ofSetColor(ofColor(200, 40 + 10 * i, 200));
        if (labels)
            labels->before(ofRectangle(cx - 9, cy - 9, 18, 18));
        ofCircle(cx, cy, 7);
    }
    if (labels)
        labels->draw();
}

// A picture drawn again as it was drawn last: a fresh picture is always drawn from its texture,
// one drawn before may be copied back from the window pixels it left.
struct PictureCase {
    const char* name;
    std::function<void(ofImage&)> draw;
};

const std::string& picturePath() {
    static const std::string path = [] {
        std::string file = makeTempFolder() + "/shapes.png";
        writeShapesPicture(file);
        return file;
    }();
    return path;
}

const std::vector<PictureCase>& pictureCases() {
    static const std::vector<PictureCase> cases = {
        {"picture on whole pixels", [](ofImage& image) { image.draw(0, 40, 480, 320); }},
        {"picture tinted after drawn white there",
         [](ofImage& image) {
             ofSetColor(200, 255, 100);
             image.draw(0, 40, 480, 320);
         }},
        {"picture moved", [](ofImage& image) { image.draw(20, 30, 400, 300); }},
        {"picture moved and scaled onto whole pixels",
         [](ofImage& image) {
             ofPushMatrix();
             ofTranslate(10, 20);
             ofScale(2, 2);
             image.draw(5, 5, 200, 150);
             ofPopMatrix();
         }},
        {"picture between pixels",
         [](ofImage& image) { image.draw(10.5f, 20.3f, 401.2f, 299.7f); }},
        {"picture blended over colours",
         [](ofImage& image) {
             ofSetColor(0, 0, 200);
             ofRect(0, 0, 480, 200);
             ofEnableAlphaBlending();
             ofSetColor(255, 255, 255, 90);
             image.draw(0, 40, 480, 320);
         }},
    };
    return cases;
}

void pictureFresh(const PictureCase& c) {
    ofImage image;
    image.loadImage(picturePath());
    c.draw(image);
}

// The same picture drawn three times, the frame cleared in between: white first, then as the
// case asks, twice.
void pictureAgain(const PictureCase& c) {
    static ofImage image;
    if (!image.isAllocated())
        image.loadImage(picturePath());
    image.draw(0, 40, 480, 320);
    for (int i = 0; i < 2; ++i) {
        ofBackground(ofColor::black);
        ofSetColor(ofColor::white);
        ofDisableAlphaBlending();
        c.draw(image);
    }
}

// Each case starts from a cleared frame and the default style, with smoothing on as in the
// program.
void beginFrame() {
    ofBackground(ofColor::black);
    ofSetColor(ofColor::white);
    ofFill();
    ofSetLineWidth(1);
    ofDisableAlphaBlending();
}

class BatchedDrawingApp : public DrawingCaseApp {
public:
    BatchedDrawingApp() : DrawingCaseApp(::failures) {}

    void setup() override { ofEnableSmoothing(); }

    void draw() override {
        startCases();
        for (const TextCase& c : textCases())
            compare(
                c.name, [&] { c.draw(textGlyphByGlyph); }, [&] { c.draw(ofDrawBitmapString); });
        for (const ShapeCase& c : shapeCases())
            compare(
                c.name, [&] { c.draw(shapeImmediate); }, [&] { c.draw(shapeFromArrays); });
        compare("a melody's path along its outline covers it", melodyImmediate,
                melodyFromKeptShape);
        compare(
            "labels gathered, drawn before what covers them", [] { labelsAndDiscs(nullptr); },
            [] {
                LabelBatch labels;
                labelsAndDiscs(&labels);
            });
        for (const PictureCase& c : pictureCases())
            compare(
                c.name, [&] { pictureFresh(c); }, [&] { pictureAgain(c); });
    }

private:
    void compare(const char* name, const std::function<void()>& immediate,
                 const std::function<void()>& batched) {
        beginCase();
        beginFrame();
        immediate();
        BackBuffer want;
        beginFrame();
        batched();
        BackBuffer got;
        std::vector<std::string> differences;
        if (int n = got.countDifferences(want))
            differences.push_back(std::to_string(n) + " pixels differ");
        // A frame that shows nothing would agree with itself whatever was drawn.
        if (want.countDifferences(blank()) == 0)
            differences.push_back("nothing drawn");
        endCase(name, differences);
    }

    const BackBuffer& blank() {
        if (!blankFrame) {
            beginFrame();
            blankFrame = std::make_unique<BackBuffer>();
        }
        return *blankFrame;
    }

    std::unique_ptr<BackBuffer> blankFrame;
};

TEST(BatchedDrawing, DrawsThePixelsOfTheDrawingItReplaces) {
    expectWindowCases(
        [] { return new BatchedDrawingApp; }, 480, 360,
        static_cast<int>(textCases().size() + shapeCases().size() + 2 + pictureCases().size()));
}
} // namespace
