#pragma once

#include "ofColor.h"
#include "ofRectangle.h"
#include "ofxUIFont.h"

#include <string>

// The look shared by buttons and toggles: a box in the back colour, filled with the fill colour
// while on, and a caption inside on the left or centred.
class ofxUIBox {
public:
    static constexpr float margin = 3;

    static float heightFor(const ofxUIFont& font) { return font.lineHeight() + 2 * margin; }
    static void draw(const ofRectangle& rect, const ofColor& back, const ofColor& fill, bool on,
                     const std::string& caption, const ofxUIFont& font, bool centred = false);
};
