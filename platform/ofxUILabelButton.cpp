/*
 * A momentary button: a press sets its value and a release clears it, each returning the button as
 * changed. It draws as a box holding the caption, centred when asked.
 */
#include "ofxUILabelButton.h"

#include "ofGraphics.h"
#include "ofxUIBox.h"

ofxUILabelButton::ofxUILabelButton(const std::string& name, bool value, float width,
                                   ofxUIFontSize size)
    : ofxUIWidget(ofxUIWidgetKind::labelButton, name), value(value) {
    fontSize = size;
    rect.width = width;
    // fontSize is set first because getFont reads it; the height then follows that font so the
    // caption fits.
    rect.height = ofxUIBox::heightFor(getFont());
}

void ofxUILabelButton::draw() const {
    ofxUIBox::draw(rect, back, fill, value, getLabel(), getFont(), captionCentred);
}

ofxUIWidget* ofxUILabelButton::mousePressed(float, float) {
    value = true;
    return this;
}

ofxUIWidget* ofxUILabelButton::mouseReleased(float, float) {
    value = false;
    return this;
}
