#pragma once

#include "ofColor.h"

#include <GL/gl.h>

#include <string>
#include <vector>

// The GLUT 8x13 bitmap font drawn as textured quads, so that a string is one batch of quads,
// with the pixels glutBitmapCharacter gives: the same glyphs, placed by the same rule from the
// raster position, in the current colour and blended alike. The glyphs are taken from the font
// itself: each is drawn once with glutBitmapCharacter into an offscreen framebuffer and read
// back into one alpha texture, once per GL context. Main thread, inside a frame.
class ofBitmapFont {
public:
    ofBitmapFont() = default;
    ofBitmapFont(const ofBitmapFont&) = delete;
    ofBitmapFont& operator=(const ofBitmapFont&) = delete;

    // Adds one line of text (no line breaks) in the colour, whose first glyph starts at the
    // raster position glWindowPos would set for the window position (x, y), counted from the
    // bottom left.
    void addLine(const std::string& line, double x, double y, const ofColor& colour);
    // Draws the lines added since the last call, then forgets them. A bitmap writes its colour
    // even where the colour's alpha is 0, as long as blending is off: colourAtZeroAlpha asks
    // for that.
    void draw(bool colourAtZeroAlpha);

private:
    void makeTexture();

    // Glyph pixels around a raster position at whole pixels: the box that holds every glyph,
    // as offsets from the raster position, and its size.
    int boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    // Per character: how far the raster position moves, and whether it has pixels to draw.
    float advance[256] = {};
    bool inked[256] = {};
    GLuint texture = 0;
    int textureWidth = 0, textureHeight = 0;
    // The GL context the texture belongs to.
    const void* context = nullptr;
    // The four corners of each glyph drawn. The vertices carry the colour themselves: a colour
    // that changes between strings is then vertex data to the driver, not a change of state.
    struct Corner {
        float x, y, s, t;
        unsigned char colour[4];
    };
    std::vector<Corner> quads;
};
