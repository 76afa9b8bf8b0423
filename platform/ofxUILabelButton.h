#pragma once

#include "ofxUIWidget.h"

// A button with its caption inside: pressed while the mouse button is held on it. Pressing and
// releasing each report a change (value true, then false).
class ofxUILabelButton : public ofxUIWidget {
public:
    ofxUILabelButton(const std::string& name, bool value, float width, ofxUIFontSize size);

    bool getValue() const { return value; }
    void setValue(bool pressed) { value = pressed; }
    // The caption in the middle of the button rather than at its left.
    void setLabelCentred(bool centred) { captionCentred = centred; }

    void draw() const override;
    ofxUIWidget* mousePressed(float x, float y) override;
    ofxUIWidget* mouseReleased(float x, float y) override;

private:
    bool value;
    bool captionCentred = false;
};
