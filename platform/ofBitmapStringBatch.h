#pragma once

#include "ofColor.h"

#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

// Walks the lines of a bitmap string whose first baseline starts at (x, y) in the current
// transform, each further line ("\n") 13 pixels lower: calls place with each line and its
// window position. A window position stays valid off screen, where a raster position would not.
void ofForEachBitmapLine(const std::string& text, float x, float y,
                         const std::function<void(const std::string&, double, double)>& place);

// Bitmap strings in the GLUT 8x13 font gathered and drawn as one batch of textured quads, with
// the pixels glutBitmapCharacter gives: the same glyphs, placed by the same rule from the
// raster position, each string in the colour current when it was added, blended alike. A
// string is placed when it is added; the batch draws it as it would have been drawn then, as
// long as blending has not changed and nothing drawn in between overlaps it. Main thread,
// inside a frame.
class ofBitmapStringBatch {
public:
    // Adds the text with the start of its first line's baseline at (x, y) in the current
    // transform; each further line ("\n") goes 13 pixels lower.
    void add(const std::string& text, float x, float y);
    // Draws the strings added since the last drawing, then forgets them.
    void draw();
    bool empty() const { return corners.empty(); }

private:
    void addLine(const std::string& line, double x, double y, const ofColor& colour);

    // The four corners of each glyph. The vertices carry the colour themselves: a colour that
    // changes between strings is then vertex data to the driver, not a change of state.
    struct Corner {
        float x, y, s, t;
        unsigned char colour[4];
    };
    std::vector<Corner> corners;
    // A bitmap writes its colour even where the colour's alpha is 0, as long as blending is
    // off: such strings are drawn apart from the others.
    bool colourAtZeroAlpha = false;
};
