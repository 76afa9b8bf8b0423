/*
 * A toggle drawn as a picture of the given size loaded from the data folder, dimmed while off;
 * when the picture did not load, it is drawn as a plain box in the back or fill colour.
 */
#include "ofxUIImageToggle.h"

#include "ofFileUtils.h"
#include "ofGraphics.h"

ofxUIImageToggle::ofxUIImageToggle(const std::string& name, const std::string& path, bool value,
                                   float width, float height)
    : ofxUIToggle(ofxUIWidgetKind::imageToggle, name, value, ofxUIFontSize::small) {
    rect.width = width;
    rect.height = height;
    picture.loadImage(ofToDataPath(path));
}

void ofxUIImageToggle::draw() const {
    ofFill();
    if (!picture.isAllocated()) {
        ofSetColor(getValue() ? fill : back);
        ofRect(rect.x, rect.y, rect.width, rect.height);
        return;
    }
    // The colour tints the picture: white leaves it unchanged, and 128 halves its brightness.
    ofSetColor(getValue() ? ofColor(255) : ofColor(128));
    picture.draw(rect.x, rect.y, rect.width, rect.height);
}
