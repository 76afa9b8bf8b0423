#pragma once

#include "ofxUIWidget.h"

// A separator bar of a given size.
class ofxUISpacer : public ofxUIWidget {
public:
    ofxUISpacer(float width, float height);
    void draw() const override;
};
