#pragma once

#include "ofxUIToggle.h"

// A toggle drawn as a box of the given width with its caption inside.
class ofxUILabelToggle : public ofxUIToggle {
public:
    ofxUILabelToggle(const std::string& name, bool value, float width, ofxUIFontSize size);
    void draw() const override;

protected:
    void captionChanged() override {}
};
