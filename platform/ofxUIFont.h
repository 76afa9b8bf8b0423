#pragma once

#include "ofTrueTypeFont.h"

#include <string>

enum class ofxUIFontSize { small, medium };

// The font the panels measure and draw their captions with, one per size, shared by every
// panel: DejaVu Sans, or the 8x13 bitmap font where that is not installed. Measuring needs no
// GL context; drawing happens inside a frame. Main thread only.
class ofxUIFont {
public:
    static const ofxUIFont& get(ofxUIFontSize size);

    float stringWidth(const std::string& text) const;
    // Height of one line of text, from its top to the top of the next line.
    float lineHeight() const { return height; }
    // Draws text in the current colour with the top of its line at y.
    void drawString(const std::string& text, float x, float y) const;

private:
    explicit ofxUIFont(int pixels);

    ofTrueTypeFont font;
    // From a line's top to its baseline, and the whole line.
    float ascent, height;
};
