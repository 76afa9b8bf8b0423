#pragma once

#include "ofxUIWidget.h"

// A line of text, as wide as its caption.
class ofxUILabel : public ofxUIWidget {
public:
    ofxUILabel(const std::string& text, ofxUIFontSize size);
    void draw() const override;

protected:
    void captionChanged() override;
};
