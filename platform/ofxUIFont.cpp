#include "ofxUIFont.h"

#include "ofGraphics.h"

namespace {
const char* const fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The bitmap font's cell and the distance from a line's top to its baseline.
constexpr float glyphWidth = 8;
constexpr float glyphHeight = 13;
constexpr float glyphAscent = 10;
} // namespace

ofxUIFont::ofxUIFont(int pixels) : ascent(glyphAscent), height(glyphHeight) {
    if (!font.loadFont(fontFile, pixels))
        return;
    // Brackets reach from the font's highest to its lowest ink.
    ofRectangle line = font.getStringBoundingBox("(|)", 0, 0);
    ascent = -line.y;
    height = line.height;
}

const ofxUIFont& ofxUIFont::get(ofxUIFontSize size) {
    static const ofxUIFont small(10);
    static const ofxUIFont medium(12);
    return size == ofxUIFontSize::small ? small : medium;
}

float ofxUIFont::stringWidth(const std::string& text) const {
    if (!font.isLoaded())
        return glyphWidth * static_cast<float>(text.size());
    return font.stringWidth(text);
}

void ofxUIFont::drawString(const std::string& text, float x, float y) const {
    if (font.isLoaded())
        font.drawString(text, x, y + ascent);
    else
        ofDrawBitmapString(text, x, y + glyphAscent);
}
