/*
 * Immediate-mode 2D drawing over legacy GL, with one file-wide Style holding colour, fill, line
 * width and blending. Setters record the change in the style and, where GL has matching state,
 * apply it to GL at once; ofPopStyle applies the whole restored style again. Every shape starts
 * through beginPrimitive, which sends the current colour as vertex data. Points collect in
 * shapePoints between ofBeginShape and ofEndShape; filled shapes go through a tessellator,
 * outlines go straight to GL. ofBackground sets frameCleared and ofBeginFrame resets it. All state
 * is plain globals with no locking, used from one thread.
 */
#include "ofGraphics.h"

#include "ofBitmapStringBatch.h"
#include "ofTessellator.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Its initial colour, line width and blending match GL's initial state, so nothing has to be
// applied before the first change.
struct Style {
    ofColor color = ofColor::white;
    bool fill = true;
    float lineWidth = 1;
    bool blending = false;
};

Style style;
// The last pushed style is on top; popping an empty stack does nothing.
std::vector<Style> styleStack;
// Set only by ofBackground and reset by ofBeginFrame, so it tells whether this frame was cleared.
bool frameCleared = false;
bool smoothing = false;

// The points of the shape being built, as x, y pairs.
std::vector<float> shapePoints;

// Segments so that the polygon strays at most a fifth of a pixel from the true circle.
int circleSegments(float radius) {
    // For radius 10: acos(1 - 0.02) ≈ 0.2003, so step ≈ 0.4007 and 2π / step ≈ 15.68, giving 16
    // segments. For radius 100 the result is 50.
    const double tolerance = 0.2;
    // At or below the tolerance, a polygon of any size stays within it, so the lower bound of 8 is
    // used.
    if (radius <= tolerance)
        return 8;
    double step = 2 * std::acos(1 - tolerance / radius);
    return std::clamp(static_cast<int>(std::ceil(2 * M_PI / step)), 8, 512);
}

// Starts a primitive whose vertices carry the colour themselves: a colour that changes between
// primitives is then vertex data to the driver, not a change of state that costs it a flush.
void beginPrimitive(GLenum mode) {
    glBegin(mode);
    glColor4ub(style.color.r, style.color.g, style.color.b, style.color.a);
}

// Sends the whole style to GL; fill has no GL state and needs nothing.
void applyStyle() {
    glColor4ub(style.color.r, style.color.g, style.color.b, style.color.a);
    glLineWidth(style.lineWidth);
    if (style.blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}
} // namespace

void ofSetColor(const ofColor& color) {
    style.color = color;
    // Also set on GL at once, for drawing that does not start through beginPrimitive.
    glColor4ub(color.r, color.g, color.b, color.a);
}

void ofSetColor(const ofColor& color, int alpha) {
    ofSetColor(ofColor(color, alpha));
}

void ofSetColor(int r, int g, int b, int a) {
    ofSetColor(ofColor(r, g, b, a));
}

void ofSetColor(int gray) {
    ofSetColor(ofColor(gray));
}

void ofSetHexColor(int hex) {
    ofSetColor(ofColor::fromHex(hex));
}

void ofBackground(const ofColor& color) {
    // Channels of 0..255 become 0..1 for GL, so 128 gives about 0.502. The depth buffer is cleared
    // too.
    glClearColor(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    frameCleared = true;
}

void ofBackground(int gray) {
    ofBackground(ofColor(gray));
}

bool ofIsFrameCleared() {
    return frameCleared;
}

void ofBeginFrame() {
    frameCleared = false;
}

void ofFill() {
    style.fill = true;
}

void ofNoFill() {
    style.fill = false;
}

bool ofGetFill() {
    return style.fill;
}

ofColor ofGetColor() {
    return style.color;
}

void ofSetLineWidth(float width) {
    style.lineWidth = width;
    glLineWidth(width);
}

void ofEnableAlphaBlending() {
    style.blending = true;
    applyStyle();
}

void ofDisableAlphaBlending() {
    style.blending = false;
    applyStyle();
}

bool ofGetAlphaBlending() {
    return style.blending;
}

void ofRect(float x, float y, float width, float height) {
    // Filled, it is one quad; otherwise it is a closed outline through the same four corners.
    beginPrimitive(style.fill ? GL_QUADS : GL_LINE_LOOP);
    glVertex2f(x, y);
    glVertex2f(x + width, y);
    glVertex2f(x + width, y + height);
    glVertex2f(x, y + height);
    glEnd();
}

void ofLine(float x1, float y1, float x2, float y2) {
    beginPrimitive(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

void ofCircle(float x, float y, float radius) {
    if (radius <= 0)
        return;
    int segments = circleSegments(radius);
    // A fan goes round from the centre back to its first rim point; a loop closes by itself.
    beginPrimitive(style.fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    if (style.fill)
        glVertex2f(x, y);
    // With 16 segments, a fan sends the centre and 17 rim points, the last at 2π and so on the
    // first; a loop sends 16.
    int rimPoints = style.fill ? segments + 1 : segments;
    for (int i = 0; i < rimPoints; ++i) {
        double angle = 2 * M_PI * i / segments;
        glVertex2d(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    glEnd();
}

void ofBeginShape() {
    shapePoints.clear();
}

void ofVertex(float x, float y) {
    shapePoints.push_back(x);
    shapePoints.push_back(y);
}

void ofEndShape(bool close) {
    if (style.fill) {
        // Static, so their buffers are reused from shape to shape instead of being allocated each
        // time.
        static ofTessellator tessellator;
        static std::vector<float> vertices;
        static std::vector<ofTessellator::Primitive> primitives;
        // vertices gets x, y pairs, and each primitive names a mode and a range of them; each
        // range is drawn as its own GL primitive.
        tessellator.fill(shapePoints, vertices, primitives);
        for (const ofTessellator::Primitive& p : primitives) {
            beginPrimitive(p.mode);
            for (GLint i = p.first; i < p.first + p.count; ++i)
                glVertex2f(vertices[2 * i], vertices[2 * i + 1]);
            glEnd();
        }
    } else {
        beginPrimitive(close ? GL_LINE_LOOP : GL_LINE_STRIP);
        for (size_t i = 0; i + 1 < shapePoints.size(); i += 2)
            glVertex2f(shapePoints[i], shapePoints[i + 1]);
        glEnd();
    }
    // Cleared after drawing, so the next shape starts empty even without ofBeginShape.
    shapePoints.clear();
}

void ofBeginWindowPixels() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The bottom is the viewport's y and the top is y plus its height, so y grows upward. For a
    // viewport of 0, 0, 800, 600, the point (0, 0) is the bottom left corner.
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Pops both stacks pushed by ofBeginWindowPixels and leaves the modelview matrix current, as that
// function did.
void ofEndWindowPixels() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void ofPushMatrix() {
    glPushMatrix();
}

void ofPopMatrix() {
    glPopMatrix();
}

void ofTranslate(float x, float y, float z) {
    glTranslatef(x, y, z);
}

void ofScale(float x, float y, float z) {
    glScalef(x, y, z);
}

void ofEnableSmoothing() {
    smoothing = true;
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

bool ofGetSmoothing() {
    return smoothing;
}

void ofDisableArbTex() {}

void ofDisableTextureEdgeHack() {}

void ofDrawBitmapString(const std::string& text, float x, float y) {
    // One batch is reused; each call adds its text and draws the batch straight away.
    static ofBitmapStringBatch batch;
    batch.add(text, x, y);
    batch.draw();
}

void ofPushStyle() {
    styleStack.push_back(style);
}

void ofPopStyle() {
    if (styleStack.empty())
        return;
    style = styleStack.back();
    styleStack.pop_back();
    // Applied again because the restored colour, width and blending may differ from what GL holds
    // now.
    applyStyle();
}
