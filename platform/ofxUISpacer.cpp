/*
 * A bar with no caption, filled in the fill colour at its given size.
 */
#include "ofxUISpacer.h"

#include "ofGraphics.h"

ofxUISpacer::ofxUISpacer(float width, float height) : ofxUIWidget(ofxUIWidgetKind::spacer, "") {
    rect.width = width;
    rect.height = height;
}

void ofxUISpacer::draw() const {
    ofFill();
    ofSetColor(fill);
    ofRect(rect.x, rect.y, rect.width, rect.height);
}
