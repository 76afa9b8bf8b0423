/*
 * A toggle with a fixed width and a height set by its font; the base class keeps the value and
 * flips it on each press.
 */
#include "ofxUILabelToggle.h"

#include "ofxUIBox.h"

ofxUILabelToggle::ofxUILabelToggle(const std::string& name, bool value, float width,
                                   ofxUIFontSize size)
    : ofxUIToggle(ofxUIWidgetKind::labelToggle, name, value, size) {
    rect.width = width;
    rect.height = ofxUIBox::heightFor(getFont());
}

void ofxUILabelToggle::draw() const {
    ofxUIBox::draw(rect, back, fill, getValue(), getLabel(), getFont());
}
