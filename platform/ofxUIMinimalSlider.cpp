/*
 * Keeps a value between min and max, maps the pointer's x across the bar's width to a value, and
 * draws the bar filled in proportion, with the caption and the formatted value.
 */
#include "ofxUIMinimalSlider.h"

#include "ofGraphics.h"
#include "ofxUIBox.h"

#include <algorithm>
#include <cstdio>

ofxUIMinimalSlider::ofxUIMinimalSlider(const std::string& name, float min, float max, float value,
                                       float width, float height, ofxUIFontSize size)
    : ofxUIWidget(ofxUIWidgetKind::minimalSlider, name), min(min), max(max), value(min) {
    fontSize = size;
    rect.width = width;
    rect.height = height > 0 ? height : ofxUIBox::heightFor(getFont());
    // Faint enough that the light caption stays readable on the filled part.
    fill = ofColor(255, 255, 255, 100);
    setValue(value);
}

void ofxUIMinimalSlider::setValue(float v) {
    // The bounds may come in either order: with min 10, max 0 and v 12, the result is 10.
    value = std::clamp(v, std::min(min, max), std::max(min, max));
}

std::string ofxUIMinimalSlider::getValueText() const {
    char text[64];
    // The precision is clamped to 0..9; with the default of 2, a value of 0.5 shows as "0.50".
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), value);
    return text;
}

float ofxUIMinimalSlider::valueAt(float x) const {
    // With rect.x 100, width 200 and x 150, part is 0.25; with min 0 and max 8 that gives 2. A
    // zero width gives min.
    float part = rect.width > 0 ? std::clamp((x - rect.x) / rect.width, 0.0f, 1.0f) : 0.0f;
    return min + part * (max - min);
}

void ofxUIMinimalSlider::draw() const {
    ofFill();
    ofSetColor(back);
    ofRect(rect.x, rect.y, rect.width, rect.height);
    // Equal bounds would divide by zero, so the bar is then left empty.
    float part = max != min ? (value - min) / (max - min) : 0.0f;
    ofSetColor(fill);
    ofRect(rect.x, rect.y, rect.width * part, rect.height);
    const ofxUIFont& font = getFont();
    float top = rect.y + (rect.height - font.lineHeight()) / 2;
    ofSetColor(255);
    font.drawString(getLabel() + " " + getValueText(), rect.x + ofxUIBox::margin, top);
}

ofxUIWidget* ofxUIMinimalSlider::mousePressed(float x, float) {
    value = valueAt(x);
    return this;
}

ofxUIWidget* ofxUIMinimalSlider::mouseDragged(float x, float) {
    float before = value;
    value = valueAt(x);
    // A drag reports only when the value moved; a press always reports.
    return value != before ? this : nullptr;
}
