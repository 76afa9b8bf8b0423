#pragma once

#include "ofRectangle.h"

#include <memory>
#include <string>
#include <vector>

// A TrueType (or OpenType) font at one pixel size, read with FreeType. Each byte of a string
// is one character (codes 0 to 255). Loading and measuring need no GL context; the glyphs go
// to the graphics card on the first drawing. A copy shares the loaded font with the original,
// so one font may serve many users. Main thread only.
//
// Positions are window pixels, y growing downwards; a string is placed by the start of its
// baseline. A character the font has no glyph for is left out.
class ofTrueTypeFont {
public:
    // Loads the font file at size pixels to the em: a name in the data folder, or an absolute
    // path. On failure the font is empty (it measures and draws nothing) and the result is
    // false.
    bool loadFont(const std::string& name, int size);
    bool isLoaded() const;
    // The size it was loaded at; 0 when empty.
    int getSize() const;

    // The smallest rectangle that holds every drawn pixel of the string and the whole advance
    // of each character, blanks included, with the baseline starting at (x, y). An empty
    // string, or one of blanks only, has height 0 at the baseline.
    ofRectangle getStringBoundingBox(const std::string& text, float x, float y) const;
    // The width and height of that rectangle.
    float stringWidth(const std::string& text) const;
    float stringHeight(const std::string& text) const;
    // The width of each leading part of the text, measured in one pass: entry i is the width
    // of its first i + 1 characters.
    std::vector<float> leadingWidths(const std::string& text) const;

    // Draws the string in the current colour (its alpha included), the glyphs' soft edges
    // blended over what lies below, and leaves the blending as it was.
    void drawString(const std::string& text, float x, float y) const;

private:
    struct Face;
    std::shared_ptr<Face> face;
};
