#include "ofBitmapStringBatch.h"

#include "ofBitmapGlyphs.h"
#include "ofGraphics.h"

#include <GL/glu.h>

#include <cmath>

namespace {
// GL moves a bitmap by this before it cuts its position to whole pixels.
constexpr float rasterEpsilon = 0.0001f;
constexpr int atlasColumns = ofBitmapGlyphs::columns;
} // namespace

void ofForEachBitmapLine(const std::string& text, float x, float y,
                         const std::function<void(const std::string&, double, double)>& place) {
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
        if (gluProject(x, lineY, 0, modelview, projection, viewport, &wx, &wy, &wz))
            place(line, wx, wy);
        if (end == std::string::npos)
            break;
        start = end + 1;
        lineY += 13;
    }
}

void ofBitmapStringBatch::add(const std::string& text, float x, float y) {
    ofColor colour = ofGetColor();
    bool zeroAlpha = colour.a == 0 && !ofGetAlphaBlending();
    if (zeroAlpha != colourAtZeroAlpha)
        draw();
    colourAtZeroAlpha = zeroAlpha;
    ofForEachBitmapLine(text, x, y, [&](const std::string& line, double wx, double wy) {
        addLine(line, wx, wy, colour);
    });
}

void ofBitmapStringBatch::addLine(const std::string& line, double x, double y,
                                  const ofColor& colour) {
    const ofBitmapGlyphs& g = ofBitmapGlyphs::current();
    // The raster position is kept in floats, and each glyph moves it by its advance.
    float rasterX = static_cast<float>(x);
    float rasterY = static_cast<float>(y);
    // Kept in floats: a string far off the window (a position past the range of an int) still
    // lands off the window, whole pixels alike.
    float bottom = std::floor(rasterY + rasterEpsilon) + g.boxY;
    for (unsigned char c : line) {
        if (g.inked[c]) {
            float left = std::floor(rasterX + rasterEpsilon) + g.boxX;
            float right = left + g.boxWidth;
            float top = bottom + g.boxHeight;
            float s0 = static_cast<float>(c % atlasColumns * g.boxWidth) / g.textureWidth;
            float s1 = static_cast<float>((c % atlasColumns + 1) * g.boxWidth) / g.textureWidth;
            float t0 = static_cast<float>(c / atlasColumns * g.boxHeight) / g.textureHeight;
            float t1 = static_cast<float>((c / atlasColumns + 1) * g.boxHeight) / g.textureHeight;
            float low = bottom;
            corners.push_back({left, low, s0, t0, {colour.r, colour.g, colour.b, colour.a}});
            corners.push_back({right, low, s1, t0, {colour.r, colour.g, colour.b, colour.a}});
            corners.push_back({right, top, s1, t1, {colour.r, colour.g, colour.b, colour.a}});
            corners.push_back({left, top, s0, t1, {colour.r, colour.g, colour.b, colour.a}});
        }
        rasterX += g.advance[c];
    }
}

void ofBitmapStringBatch::draw() {
    if (corners.empty())
        return;
    // The quads are placed in window pixels, whatever transform the drawing uses.
    ofBeginWindowPixels();

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ofBitmapGlyphs::current().texture);
    // The glyph texture gives only the coverage; the colour is each string's own. Uncovered
    // texels are dropped by the alpha test, which with modulation would also drop a colour of
    // alpha 0.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, colourAtZeroAlpha ? GL_REPLACE : GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Corner), &corners[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Corner), &corners[0].s);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Corner), corners[0].colour);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_ALPHA_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);

    ofEndWindowPixels();
    corners.clear();
    // A colour array leaves the current colour undefined; what follows may draw in it.
    ofSetColor(ofGetColor());
}
