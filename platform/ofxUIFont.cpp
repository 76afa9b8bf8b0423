#include "ofxUIFont.h"

#include "ofGraphics.h"

namespace {
// The bitmap font's cell and the distance from a line's top to its baseline.
constexpr float glyphWidth = 8;
constexpr float glyphHeight = 13;
constexpr float ascent = 10;
} // namespace

const ofxUIFont& ofxUIFont::get(ofxUIFontSize) {
    static const ofxUIFont font;
    return font;
}

float ofxUIFont::stringWidth(const std::string& text) const {
    return glyphWidth * static_cast<float>(text.size());
}

float ofxUIFont::lineHeight() const {
    return glyphHeight;
}

void ofxUIFont::drawString(const std::string& text, float x, float y) const {
    ofDrawBitmapString(text, x, y + ascent);
}
