#pragma once

#include <GL/gl.h>

// The GLUT 8x13 bitmap font as one alpha texture of all its glyphs, with where each glyph lies
// around its raster position and how far it moves it. The glyphs are taken from the font
// itself: each is drawn once with glutBitmapCharacter into an offscreen framebuffer and read
// back. Main thread, inside a frame.
class ofBitmapGlyphs {
public:
    // The glyphs of the current GL context, made on its first use.
    static const ofBitmapGlyphs& current();

    // The box round a raster position at whole pixels that holds the pixels of every glyph:
    // its offsets from the raster position and its size. Glyph c has the box at column
    // c % columns and row c / columns of the texture.
    static constexpr int columns = 16;
    int boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    // Per character: how far the raster position moves, and whether it has pixels to draw.
    float advance[256] = {};
    bool inked[256] = {};
    GLuint texture = 0;
    int textureWidth = 0, textureHeight = 0;

private:
    void make();
};
