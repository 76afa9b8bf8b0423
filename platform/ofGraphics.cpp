#include "ofGraphics.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <vector>

namespace {
struct Style {
    ofColor color = ofColor::white;
    bool fill = true;
    float lineWidth = 1;
    bool blending = false;
};

Style style;
std::vector<Style> styleStack;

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
    glClearColor(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofBackground(int gray) {
    ofBackground(ofColor(gray));
}

void ofFill() {
    style.fill = true;
}

void ofNoFill() {
    style.fill = false;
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

void ofRect(float x, float y, float width, float height) {
    glBegin(style.fill ? GL_QUADS : GL_LINE_LOOP);
    glVertex2f(x, y);
    glVertex2f(x + width, y);
    glVertex2f(x + width, y + height);
    glVertex2f(x, y + height);
    glEnd();
}

void ofLine(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    float lineY = y;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        GLdouble wx, wy, wz;
        // A window position stays valid off screen, where a raster position would not.
        if (gluProject(x, lineY, 0, modelview, projection, viewport, &wx, &wy, &wz)) {
            glWindowPos2d(wx, wy);
            for (unsigned char c : line)
                glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
        lineY += 13;
    }
}

void ofPushStyle() {
    styleStack.push_back(style);
}

void ofPopStyle() {
    if (styleStack.empty())
        return;
    style = styleStack.back();
    styleStack.pop_back();
    applyStyle();
}
