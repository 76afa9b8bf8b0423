/*
 * Sizes a label to its caption's width and the font's line height, and draws the caption at its
 * top left in the fill colour.
 */
#include "ofxUILabel.h"

#include "ofGraphics.h"

ofxUILabel::ofxUILabel(const std::string& text, ofxUIFontSize size)
    : ofxUIWidget(ofxUIWidgetKind::label, text) {
    fontSize = size;
    captionChanged();
}

void ofxUILabel::captionChanged() {
    rect.width = getFont().stringWidth(getLabel());
    rect.height = getFont().lineHeight();
}

void ofxUILabel::draw() const {
    ofSetColor(fill);
    getFont().drawString(getLabel(), rect.x, rect.y);
}
