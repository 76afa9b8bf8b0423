#pragma once

#include "ofxUIWidget.h"

// An on/off switch: a small square and its caption beside it. Each press flips it and reports
// the change.
class ofxUIToggle : public ofxUIWidget {
public:
    ofxUIToggle(const std::string& name, bool value, ofxUIFontSize size);

    bool getValue() const { return value; }
    void setValue(bool on) { value = on; }

    void draw() const override;
    ofxUIWidget* mousePressed(float x, float y) override;

protected:
    ofxUIToggle(ofxUIWidgetKind kind, const std::string& name, bool value, ofxUIFontSize size);
    void captionChanged() override;

private:
    bool value;
};
