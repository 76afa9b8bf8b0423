/*
 * Copies the window pixels under a rectangle into a texture so they can be drawn back later. keep
 * and putBack both turn the rectangle into a pixel-aligned window area through the current GL
 * matrices. putBack draws only when that area, the GL context and the current colour all equal
 * those of the last successful keep. The object owns one texture for its context and reallocates
 * it when the area's size changes. Moves hand the texture over, and release deletes it only while
 * its context is current.
 */
#include "ofScreenCopy.h"

#include "ofGraphics.h"

#include <GL/glu.h>
#include <GL/glx.h>

#include <cmath>
#include <utility>

namespace {
// Window coordinates this close to whole pixels cover exactly the pixels within them: pixel
// centres lie half a pixel away.
constexpr double wholePixel = 1e-3;
// Farther than any window reaches, and well within an int: a transform scaled without bound
// projects corners to any double, or to no number at all.
constexpr double farthestPixel = 1 << 24;
} // namespace

ofScreenCopy::~ofScreenCopy() {
    release();
}

ofScreenCopy::ofScreenCopy(ofScreenCopy&& other) noexcept {
    *this = std::move(other);
}

ofScreenCopy& ofScreenCopy::operator=(ofScreenCopy&& other) noexcept {
    if (this == &other)
        return *this;
    // Frees this object's own texture before taking the other's, so it is not lost.
    release();
    texture = std::exchange(other.texture, 0);
    textureWidth = std::exchange(other.textureWidth, 0);
    textureHeight = std::exchange(other.textureHeight, 0);
    context = std::exchange(other.context, nullptr);
    kept = std::exchange(other.kept, false);
    // The area and colour are copied; the other's kept flag is already false, so they are inert
    // there.
    for (int i = 0; i < 4; ++i)
        keptArea[i] = other.keptArea[i];
    keptColor = other.keptColor;
    return *this;
}

bool ofScreenCopy::windowArea(float x, float y, float w, float h, int area[4]) const {
    // With blending on, no area is given, so keep stores nothing and putBack declines.
    if (ofGetAlphaBlending())
        return false;
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Each corner must land on a whole pixel, and the four must make an upright rectangle.
    const float xs[2] = {x, x + w}, ys[2] = {y, y + h};
    int corner[2][2][2];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            GLdouble wx, wy, wz;
            if (!gluProject(xs[i], ys[j], 0, modelview, projection, viewport, &wx, &wy, &wz))
                return false;
            // Written negated so that a NaN corner, which fails every comparison, is also
            // rejected.
            if (!(std::fabs(wx) < farthestPixel && std::fabs(wy) < farthestPixel))
                return false;
            double rx = std::round(wx), ry = std::round(wy);
            // A corner at 10.0004 rounds to 10 and passes; one at 10.5 fails.
            if (std::fabs(wx - rx) > wholePixel || std::fabs(wy - ry) > wholePixel)
                return false;
            corner[i][j][0] = static_cast<int>(rx);
            corner[i][j][1] = static_cast<int>(ry);
        }
    }
    // Each vertical edge needs one x and each horizontal edge one y, so a rotated or sheared
    // transform fails here.
    if (corner[0][0][0] != corner[0][1][0] || corner[1][0][0] != corner[1][1][0] ||
        corner[0][0][1] != corner[1][0][1] || corner[0][1][1] != corner[1][1][1])
        return false;
    // A flipped transform can order the corners either way, so x from 50 to 30 gives area[0] 30
    // and area[2] 20.
    area[0] = std::min(corner[0][0][0], corner[1][0][0]);
    area[1] = std::min(corner[0][0][1], corner[0][1][1]);
    area[2] = std::abs(corner[1][0][0] - corner[0][0][0]);
    area[3] = std::abs(corner[0][1][1] - corner[0][0][1]);
    // The area must be nonempty and inside the viewport, where the copy reads.
    return area[2] > 0 && area[3] > 0 && area[0] >= viewport[0] && area[1] >= viewport[1] &&
           area[0] + area[2] <= viewport[0] + viewport[2] &&
           area[1] + area[3] <= viewport[1] + viewport[3];
}

void ofScreenCopy::keep(float x, float y, float w, float h) {
    // Cleared first, so a failed keep leaves nothing to put back.
    kept = false;
    if (context != glXGetCurrentContext()) {
        // Textures of another context are gone with it.
        texture = 0;
        textureWidth = textureHeight = 0;
        context = glXGetCurrentContext();
    }
    if (!windowArea(x, y, w, h, keptArea))
        return;
    if (texture == 0)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Storage is remade only on a size change; nearest filtering and edge clamping keep texels
    // one-to-one with pixels.
    if (textureWidth != keptArea[2] || textureHeight != keptArea[3]) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, keptArea[2], keptArea[3], 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        textureWidth = keptArea[2];
        textureHeight = keptArea[3];
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, keptArea[0], keptArea[1], keptArea[2], keptArea[3]);
    glBindTexture(GL_TEXTURE_2D, 0);
    // putBack refuses under any other colour.
    keptColor = ofGetColor();
    kept = true;
}

bool ofScreenCopy::putBack(float x, float y, float w, float h) {
    int area[4];
    // Needs stored pixels, the same context, the same colour and an area equal to the kept one,
    // field by field.
    if (!kept || context != glXGetCurrentContext() || ofGetColor() != keptColor ||
        !windowArea(x, y, w, h, area))
        return false;
    for (int i = 0; i < 4; ++i)
        if (area[i] != keptArea[i])
            return false;
    // Texel for pixel, in window pixels whatever transform the drawing uses.
    ofBeginWindowPixels();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL_REPLACE draws the texels as stored, ignoring the current colour; GL_MODULATE is set again
    // afterwards.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    float left = static_cast<float>(area[0]), right = static_cast<float>(area[0] + area[2]);
    float bottom = static_cast<float>(area[1]), top = static_cast<float>(area[1] + area[3]);
    glBegin(GL_QUADS);
    // Texture coordinate (0, 0) is the area's lower-left pixel, as the copy stores the window's
    // bottom row first.
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
    glTexCoord2f(1, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(1, 1);
    glVertex2f(right, top);
    glTexCoord2f(0, 1);
    glVertex2f(left, top);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    ofEndWindowPixels();
    return true;
}

// The texture goes with its context; without one there is nothing to delete.
void ofScreenCopy::release() {
    // Deletes only while the owning, non-null context is current; otherwise the name is just
    // dropped.
    if (texture != 0 && context == glXGetCurrentContext() && context)
        glDeleteTextures(1, &texture);
    texture = 0;
}
