#include "ofxUIBox.h"

#include "ofGraphics.h"

void ofxUIBox::draw(const ofRectangle& rect, const ofColor& back, const ofColor& fill, bool on,
                    const std::string& caption, const ofxUIFont& font) {
    ofFill();
    ofSetColor(on ? fill : back);
    ofRect(rect.x, rect.y, rect.width, rect.height);
    // Dark text on the light fill, light text on the dark back.
    ofSetColor(on ? ofColor(0) : ofColor(255));
    font.drawString(caption, rect.x + margin, rect.y + margin);
}
