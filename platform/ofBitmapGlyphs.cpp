/*
 * Builds, once per GL context, an alpha texture of the GLUT 8x13 font. current() spots a change of
 * context and calls make(). make() draws every glyph into an offscreen framebuffer, reads the
 * pixels back, finds one box round the raster position that holds them all, and copies each
 * glyph's box into a 16-column grid. The box offsets, advances and inked flags it keeps let a
 * caller place each glyph's quad where glutBitmapCharacter would have drawn it. make() pushes and
 * pops the attributes it changes and binds the caller's framebuffer again, so it can run inside a
 * frame.
 */
#include "ofBitmapGlyphs.h"

#include <GL/freeglut.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {
constexpr int glyphCount = 256;
constexpr int columns = ofBitmapGlyphs::columns;
// Room each glyph is drawn in while the texture is made, and where its raster position lies
// in that room: wide enough for any glyph of the font around its origin.
constexpr int slotSize = 32;
// With a 32-pixel slot and an origin at 8, a glyph may reach 8 pixels left of or below its raster
// position and 24 right of or above it before its slot cuts it off.
constexpr int slotOrigin = 8;
// 16 columns of 32 pixels give a 512x512 capture, and the 256 glyphs fill exactly 16 rows of it.
constexpr int captureSize = columns * slotSize;
} // namespace

const ofBitmapGlyphs& ofBitmapGlyphs::current() {
    static ofBitmapGlyphs glyphs;
    // A texture of another context is gone with it.
    static const void* context = nullptr;
    // Contexts are compared by pointer, so only a switch to another context makes the glyphs
    // again.
    if (context != glXGetCurrentContext()) {
        context = glXGetCurrentContext();
        glyphs.make();
    }
    return glyphs;
}

// Draws every glyph once in white at a whole-pixel raster position of its own slot, reads the
// slots back, and keeps the smallest box round the raster position that holds all their pixels.
void ofBitmapGlyphs::make() {
    // Saved so that the capture framebuffer can be unbound at the end and the caller's binding put
    // back.
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, captureSize, captureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    // Everything the capture sets below is pushed here and popped as a whole after the read-back.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glViewport(0, 0, captureSize, captureSize);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    // With blending and all these tests off, each glyph pixel lands as plain white on the cleared
    // black.
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    for (int c = 0; c < glyphCount; ++c) {
        // glWindowPos2i places the raster position in window pixels without the transforms; glyph
        // 65 goes to column 1, row 4, that is (1*32+8, 4*32+8) = (40, 136).
        glWindowPos2i(c % columns * slotSize + slotOrigin, c / columns * slotSize + slotOrigin);
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
        // The advance is taken from the font itself, not measured from the pixels.
        advance[c] = static_cast<float>(glutBitmapWidth(GLUT_BITMAP_8_BY_13, c));
    }
    std::vector<unsigned char> capture(static_cast<size_t>(captureSize) * captureSize);
    // With byte packing, one red byte per pixel gives exactly captureSize*captureSize bytes, with
    // no row padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, captureSize, captureSize, GL_RED, GL_UNSIGNED_BYTE, capture.data());
    glPopClientAttrib();
    glPopAttrib();
    glBindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);

    // Pixel (x, y) of glyph c's slot, with y counted up from the slot's bottom, in the order GL
    // reads rows.
    auto covered = [&](int c, int x, int y) {
        int px = c % columns * slotSize + x, py = c / columns * slotSize + y;
        return capture[static_cast<size_t>(py) * captureSize + px] != 0;
    };
    // One box for the union of all glyphs, so every glyph gets a cell of the same size in the
    // texture.
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (int c = 0; c < glyphCount; ++c) {
        inked[c] = false;
        for (int y = 0; y < slotSize; ++y) {
            for (int x = 0; x < slotSize; ++x) {
                if (!covered(c, x, y))
                    continue;
                inked[c] = true;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // If no glyph has any pixel, min stays above max; a 1x1 box at the origin keeps both sizes
    // positive.
    if (minX > maxX) {
        minX = maxX = slotOrigin;
        minY = maxY = slotOrigin;
    }
    // Offsets from the raster position: pixels from x = 8 to x = 15 give boxX 0 and boxWidth 8.
    boxX = minX - slotOrigin;
    boxY = minY - slotOrigin;
    boxWidth = maxX - minX + 1;
    boxHeight = maxY - minY + 1;
    textureWidth = columns * boxWidth;
    // 256 / 16 = 16 rows of boxes.
    textureHeight = glyphCount / columns * boxHeight;
    std::vector<unsigned char> coverage(static_cast<size_t>(textureWidth) * textureHeight);
    // Only covered texels are set to 255; the vector's zero fill leaves every other texel
    // transparent.
    for (int c = 0; c < glyphCount; ++c)
        for (int y = 0; y < boxHeight; ++y)
            for (int x = 0; x < boxWidth; ++x)
                if (covered(c, minX + x, minY + y))
                    coverage[static_cast<size_t>(c / columns * boxHeight + y) * textureWidth +
                             c % columns * boxWidth + x] = 255;

    // Nearest filtering and edge clamping keep texels whole, so a quad at whole pixels shows
    // exactly the captured pixels.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of single bytes need not be multiples of 4, so unpack alignment is 1 for this upload
    // only.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, textureWidth, textureHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, coverage.data());
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, 0);
}
