#pragma once

#include "ofImage.h"
#include "ofxUIToggle.h"

// A toggle shown as a picture: bright while on, dimmed while off. A picture that cannot be
// loaded leaves a plain box.
class ofxUIImageToggle : public ofxUIToggle {
public:
    ofxUIImageToggle(const std::string& name, const std::string& path, bool value, float width,
                     float height);
    void draw() const override;

protected:
    void captionChanged() override {}

private:
    mutable ofImage picture;
};
