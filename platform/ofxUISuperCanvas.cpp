/*
 * A canvas that adds a title label when built. A click on the title flips folding. While folded,
 * the shown area runs from the panel's top to the title's bottom plus padding.
 */
#include "ofxUISuperCanvas.h"

ofxUISuperCanvas::ofxUISuperCanvas(const std::string& text, float x, float y, float width,
                                   float height, ofxUIFontSize size)
    : ofxUICanvas(ofxUIWidgetKind::superCanvas, x, y, width, height) {
    title = addLabel(text, size);
}

ofRectangle ofxUISuperCanvas::shownArea() const {
    if (!minimized)
        return rect;
    const ofRectangle& t = title->getRect();
    return {rect.x, rect.y, rect.width, t.y + t.height + padding - rect.y};
}

bool ofxUISuperCanvas::onMousePressed(float x, float y) {
    // Hidden panels and points outside the panel are refused before the title is checked.
    if (!isVisible() || !isHit(x, y))
        return false;
    if (title->isHit(x, y)) {
        minimized = !minimized;
        return true;
    }
    return ofxUICanvas::onMousePressed(x, y);
}
