#include "ofxUIBox.h"

#include "ofGraphics.h"

void ofxUIBox::draw(const ofRectangle& rect, const ofColor& back, const ofColor& fill, bool on,
                    const std::string& caption, const ofxUIFont& font, bool centred) {
    ofFill();
    ofSetColor(on ? fill : back);
    ofRect(rect.x, rect.y, rect.width, rect.height);
    // Dark text on the light fill, light text on the dark back.
    ofSetColor(on ? ofColor(0) : ofColor(255));
    float x = centred ? rect.x + (rect.width - font.stringWidth(caption)) / 2 : rect.x + margin;
    font.drawString(caption, x, rect.y + margin);
}
