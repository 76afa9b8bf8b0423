#include "ofGraphics.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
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

using Vertex = std::array<GLdouble, 3>;
std::vector<Vertex> shapeVertices;

// The GLU tessellator cuts a filled outline into triangles and hands them straight to GL.
class Tessellator {
public:
    Tessellator() : tess(gluNewTess()) {
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(glBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(glVertex3dv));
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(glEnd));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(combine));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessNormal(tess, 0, 0, 1);
    }
    ~Tessellator() { gluDeleteTess(tess); }
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    void fill(std::vector<Vertex>& outline) {
        gluTessBeginPolygon(tess, &crossings);
        gluTessBeginContour(tess);
        for (Vertex& v : outline)
            gluTessVertex(tess, v.data(), v.data());
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
        crossings.clear();
    }

private:
    // Where edges cross, the tessellator needs a new vertex that lives until the polygon ends.
    static void combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
        auto& crossings = *static_cast<std::deque<Vertex>*>(data);
        crossings.push_back({coords[0], coords[1], coords[2]});
        *out = crossings.back().data();
    }

    GLUtesselator* tess;
    std::deque<Vertex> crossings;
};

// Segments so that the polygon strays at most a fifth of a pixel from the true circle.
int circleSegments(float radius) {
    const double tolerance = 0.2;
    if (radius <= tolerance)
        return 8;
    double step = 2 * std::acos(1 - tolerance / radius);
    return std::clamp(static_cast<int>(std::ceil(2 * M_PI / step)), 8, 512);
}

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

void ofCircle(float x, float y, float radius) {
    if (radius <= 0)
        return;
    int segments = circleSegments(radius);
    // A fan goes round from the centre back to its first rim point; a loop closes by itself.
    glBegin(style.fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    if (style.fill)
        glVertex2f(x, y);
    int rimPoints = style.fill ? segments + 1 : segments;
    for (int i = 0; i < rimPoints; ++i) {
        double angle = 2 * M_PI * i / segments;
        glVertex2d(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    glEnd();
}

void ofBeginShape() {
    shapeVertices.clear();
}

void ofVertex(float x, float y) {
    shapeVertices.push_back({x, y, 0});
}

void ofEndShape(bool close) {
    if (style.fill) {
        static Tessellator tessellator;
        tessellator.fill(shapeVertices);
    } else {
        glBegin(close ? GL_LINE_LOOP : GL_LINE_STRIP);
        for (const Vertex& v : shapeVertices)
            glVertex3dv(v.data());
        glEnd();
    }
    shapeVertices.clear();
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
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void ofDisableArbTex() {}

void ofDisableTextureEdgeHack() {}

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
