#pragma once

#include "ofxUIWidget.h"

// A compact slider: a bar with its caption and then its value inside, the value growing from left
// to right between min and max. Pressing or dragging on it sets the value under the pointer and
// reports the change; the value is not rounded, the decimals only set how it is shown.
class ofxUIMinimalSlider : public ofxUIWidget {
public:
    // A height of 0 follows the caption's font.
    ofxUIMinimalSlider(const std::string& name, float min, float max, float value, float width,
                       float height, ofxUIFontSize size);

    float getValue() const { return value; }
    // Kept within min and max.
    void setValue(float v);
    float getMin() const { return min; }
    float getMax() const { return max; }
    void setLabelPrecision(int digits) { decimals = digits; }
    int getLabelPrecision() const { return decimals; }
    // The value as shown, with its decimals.
    std::string getValueText() const;

    void draw() const override;
    ofxUIWidget* mousePressed(float x, float y) override;
    ofxUIWidget* mouseDragged(float x, float y) override;

private:
    float valueAt(float x) const;

    float min, max, value;
    int decimals = 2;
};
