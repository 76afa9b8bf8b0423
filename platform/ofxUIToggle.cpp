/*
 * A square as tall as a text line, then the caption after a gap. The size follows the caption, and
 * each press flips the value.
 */
#include "ofxUIToggle.h"

#include "ofGraphics.h"

namespace {
constexpr float gap = 4;
}

ofxUIToggle::ofxUIToggle(const std::string& name, bool value, ofxUIFontSize size)
    : ofxUIToggle(ofxUIWidgetKind::toggle, name, value, size) {
    // Only the public constructor sizes by caption; subclasses using the protected one set their
    // own size.
    captionChanged();
}

ofxUIToggle::ofxUIToggle(ofxUIWidgetKind kind, const std::string& name, bool value,
                         ofxUIFontSize size)
    : ofxUIWidget(kind, name), value(value) {
    fontSize = size;
}

void ofxUIToggle::captionChanged() {
    float side = getFont().lineHeight();
    rect.width = side + gap + getFont().stringWidth(getLabel());
    // Two extra pixels because the square and caption are drawn one pixel below the top.
    rect.height = side + 2;
}

void ofxUIToggle::draw() const {
    float side = getFont().lineHeight();
    ofFill();
    ofSetColor(value ? fill : back);
    ofRect(rect.x, rect.y + 1, side, side);
    ofSetColor(fill);
    getFont().drawString(getLabel(), rect.x + side + gap, rect.y + 1);
}

ofxUIWidget* ofxUIToggle::mousePressed(float, float) {
    value = !value;
    return this;
}
