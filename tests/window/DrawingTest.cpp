#include "platform/ofAppRunner.h"
#include "platform/ofGraphics.h"
#include "platform/ofImage.h"
#include "platform/ofTexture.h"
#include "support/BackBuffer.h"
#include "support/DrawingCaseApp.h"
#include "support/WindowCases.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Every case draws on a cleared frame and its probes read the back buffer before the swap. All
// cases run in one window, in a child process: the window system allows one loop per process.
namespace {
using Probe = PixelProbe;

struct DrawingCase {
    const char* name;
    std::function<void()> draw;
    std::vector<Probe> probes;
};

const ofColor black(0), white(255), red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

// Facts checked inside a case's drawing, beside its pixels.
std::vector<std::string> failures;

void expectThat(bool fact, const char* what) {
    if (!fact)
        failures.push_back(what);
}

// Begins a shape through an L: a vertical bar joined to a horizontal bar, with its notch at the
// top right; the caller ends it.
void beginLShape(float x, float y) {
    ofBeginShape();
    ofVertex(x + 20, y + 20);
    ofVertex(x + 40, y + 20);
    ofVertex(x + 40, y + 80);
    ofVertex(x + 100, y + 80);
    ofVertex(x + 100, y + 100);
    ofVertex(x + 20, y + 100);
}

// A five-pointed star drawn in one stroke: its edges cross, and its centre is wound twice.
void drawStar(float cx, float cy, float radius) {
    ofBeginShape();
    for (int k = 0; k < 5; ++k) {
        double angle = (-90 + 144 * k) * M_PI / 180;
        ofVertex(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    ofEndShape(true);
}

// The pixels whose centres lie just inside or just outside a circle, all round it: a polygon of
// too few sides leaves those inside uncovered between its corners.
std::vector<Probe> rimProbes(float cx, float cy, float radius) {
    std::vector<Probe> probes;
    int reach = static_cast<int>(radius) + 2;
    for (int y = static_cast<int>(cy) - reach; y <= cy + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= cx + reach; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
            if (d > -0.7 && d < -0.4)
                probes.push_back({x, y, white});
            else if (d > 0.1 && d < 0.7)
                probes.push_back({x, y, black});
        }
    }
    return probes;
}

void drawTexture() {
    const unsigned char rgb[] = {
        255, 0,   0, 0, 255, 0,   0,   0, 255, 255, 255, 255, // red green blue white
        255, 255, 0, 0, 255, 255, 255, 0, 255, 128, 128, 128, // yellow cyan magenta grey
    };
    ofTexture texture;
    expectThat(!texture.isAllocated(), "a new texture is not allocated");
    texture.loadData(rgb, 4, 2);
    expectThat(texture.isAllocated() && texture.getWidth() == 4 && texture.getHeight() == 2,
               "loaded pixels give the texture their size");
    texture.draw(10, 10, 80, 40);
    ofSetColor(0, 255, 0);
    texture.draw(10, 60, 80, 40);
}

// A picture of 4 x 4 blocks, each white but for its middle 2 x 2 pixels, drawn at a quarter of
// its size onto whole pixels: each window pixel covers one block, and shows the mean of its
// pixels (three quarters white), not the middle the filtering of the whole picture would
// sample.
void drawPictureSmaller() {
    const int width = 400, height = 200;
    std::vector<unsigned char> rgb(width * height * 3, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 4 == 1 || x % 4 == 2)
                if (y % 4 == 1 || y % 4 == 2)
                    for (int c = 0; c < 3; ++c)
                        rgb[(y * width + x) * 3 + c] = 0;
    static ofImage picture;
    picture.setFromPixels(rgb.data(), width, height);
    picture.draw(20, 120, width / 4, height / 4);
    // Drawn again at its full size, it shows its pixels.
    picture.draw(200, 120, width, height);
}

void drawScreenCopy() {
    ofSetColor(red);
    ofRect(10, 10, 20, 10);
    ofSetColor(green);
    ofRect(30, 10, 20, 10);
    ofSetColor(blue);
    ofRect(10, 20, 20, 10);
    ofSetColor(white);
    ofRect(30, 20, 20, 10);
    ofTexture trails;
    trails.allocate(100, 100, GL_RGB);
    trails.loadScreenData(10, 10, 40, 20);
    expectThat(trails.getWidth() == 40 && trails.getHeight() == 20,
               "a screen copy gives the texture the size of the area");
    ofBackground(black);
    trails.draw(200, 150, 40, 20);
    ofTexture fresh;
    fresh.allocate(30, 30, GL_RGB);
    ofSetColor(red);
    ofRect(300, 10, 30, 30);
    ofSetColor(white);
    fresh.draw(300, 10, 30, 30);
}

void drawBlended() {
    ofBackground(blue);
    ofEnableAlphaBlending();
    ofSetColor(255, 0, 0, 128);
    ofRect(10, 10, 40, 40);
    const unsigned char whitePixels[12] = {255, 255, 255, 255, 255, 255,
                                           255, 255, 255, 255, 255, 255};
    ofTexture texture;
    texture.loadData(whitePixels, 2, 2);
    ofSetColor(255, 255, 255, 128);
    texture.draw(60, 10, 40, 40);
    ofDisableAlphaBlending();
    ofSetColor(255, 0, 0, 128);
    ofRect(110, 10, 40, 40);
}

void drawStyles() {
    ofSetColor(red);
    ofNoFill();
    ofSetLineWidth(3);
    ofPushStyle();
    ofSetColor(green);
    ofFill();
    ofSetLineWidth(9);
    ofRect(10, 10, 40, 40);
    ofPopStyle();
    ofRect(110, 10, 40, 40);
}

const std::vector<DrawingCase>& drawingCases() {
    static const std::vector<DrawingCase> cases = {
        {"filled concave and crossing outlines",
         [] {
             beginLShape(0, 0);
             ofEndShape(true);
             drawStar(200, 60, 40);
         },
         {{30, 50, white},
          {90, 90, white},
          {60, 70, black},
          {70, 40, black},
          {200, 28, white},
          {200, 42, white},
          {200, 52, black},
          {200, 60, black},
          {200, 85, black}}},
        {"unfilled outline closes only when asked",
         [] {
             ofNoFill();
             ofSetLineWidth(3);
             beginLShape(0, 0);
             ofEndShape(true);
             beginLShape(150, 0);
             ofEndShape(false);
         },
         {{20, 60, white}, {60, 100, white}, {30, 50, black}, {170, 60, black}, {210, 100, white}}},
        {"disc and ring",
         [] {
             ofCircle(60, 180, 30);
             ofNoFill();
             ofSetLineWidth(4);
             ofCircle(160, 180, 30);
         },
         {{60, 180, white},
          {85, 180, white},
          {79, 199, white},
          {85, 205, black},
          {95, 180, black},
          {160, 180, black},
          {180, 180, black},
          {190, 180, white},
          {196, 180, black}}},
        {"large disc is round", [] { ofCircle(240, 180, 150); }, rimProbes(240, 180, 150)},
        {"matrices move and scale, pops restore",
         [] {
             ofPushMatrix();
             ofTranslate(100, 50);
             ofPushMatrix();
             ofScale(2, 3);
             ofRect(10, 10, 10, 10);
             ofPopMatrix();
             ofRect(0, 0, 5, 5);
             ofPopMatrix();
             ofRect(0, 0, 5, 5);
         },
         {{130, 95, white},
          {118, 95, black},
          {130, 112, black},
          {15, 15, black},
          {102, 52, white},
          {107, 52, black},
          {2, 2, white}}},
        {"texture shows loaded pixels in the current colour",
         drawTexture,
         {{20, 20, red},
          {40, 20, green},
          {60, 20, blue},
          {80, 20, white},
          {20, 40, ofColor(255, 255, 0)},
          {40, 40, ofColor(0, 255, 255)},
          {60, 40, ofColor(255, 0, 255)},
          {80, 40, ofColor(128)},
          {20, 70, black},
          {80, 70, green}}},
        {"screen copy drawn elsewhere, a fresh texture black",
         drawScreenCopy,
         {{210, 155, red},
          {230, 155, green},
          {210, 165, blue},
          {230, 165, white},
          {20, 15, black},
          {315, 25, black}}},
        {"alpha blending mixes colours",
         drawBlended,
         {{30, 30, ofColor(128, 0, 127)}, {80, 30, ofColor(128, 128, 255)}, {130, 30, red}}},
        {"picture drawn smaller shows the mean of its pixels under each window pixel",
         drawPictureSmaller,
         {{21, 121, ofColor(191)},
          {60, 140, ofColor(191)},
          {119, 169, ofColor(191)},
          {200, 120, white},
          {201, 121, black},
          {203, 123, white}}},
        {"pop style restores colour, fill and line width",
         drawStyles,
         {{30, 30, green}, {110, 30, red}, {130, 30, black}, {113, 30, black}}},
    };
    return cases;
}

class DrawingApp : public DrawingCaseApp {
public:
    DrawingApp() : DrawingCaseApp(::failures) {}

    void draw() override {
        startCases();
        for (const DrawingCase& c : drawingCases())
            runCase(c);
    }

private:
    void runCase(const DrawingCase& c) {
        beginCase();
        c.draw();
        // Texture sampling between texels and blending round to within a few levels.
        endCase(c.name, BackBuffer().mismatches(c.probes, 24));
    }
};

TEST(Drawing, ShapesStylesMatricesBlendingAndTexturesDrawTheirPixels) {
    expectWindowCases([] { return new DrawingApp; }, 480, 360, 10);
}
} // namespace
