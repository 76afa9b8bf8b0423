/*
 * Stores the name and caption and tests points against the rectangle. By default it ignores mouse
 * input by reporting no change.
 */
#include "ofxUIWidget.h"

ofxUIWidget::ofxUIWidget(ofxUIWidgetKind kind, const std::string& name)
    : kind(kind), name(name), caption(name) {}

void ofxUIWidget::setLabel(const std::string& text) {
    caption = text;
    captionChanged();
}

void ofxUIWidget::setPosition(float x, float y) {
    rect.x = x;
    rect.y = y;
}

bool ofxUIWidget::isHit(float x, float y) const {
    // A half-open box: neighbours sharing an edge never both claim a point.
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

ofxUIWidget* ofxUIWidget::mousePressed(float, float) {
    return nullptr;
}

ofxUIWidget* ofxUIWidget::mouseDragged(float, float) {
    return nullptr;
}

ofxUIWidget* ofxUIWidget::mouseReleased(float, float) {
    return nullptr;
}
