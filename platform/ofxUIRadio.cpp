/*
 * Owns one toggle per entry text and stacks them top to bottom from the list's corner. The
 * pointers in toggles point into entries, so both stay in step. A mouse choice leaves exactly one
 * entry marked.
 */
#include "ofxUIRadio.h"

#include <algorithm>

ofxUIRadio::ofxUIRadio(const std::string& name, const std::vector<std::string>& texts,
                       ofxUIFontSize size)
    : ofxUIWidget(ofxUIWidgetKind::radio, name) {
    fontSize = size;
    for (const std::string& text : texts) {
        entries.push_back(std::make_unique<ofxUIToggle>(text, false, size));
        entries.back()->setParent(this);
        toggles.push_back(entries.back().get());
    }
    // Lays out the entries and gives the list its size.
    setPosition(0, 0);
}

ofxUIToggle* ofxUIRadio::getActive() const {
    for (ofxUIToggle* t : toggles)
        if (t->getValue())
            return t;
    return nullptr;
}

void ofxUIRadio::activateToggle(const std::string& name) {
    for (ofxUIToggle* t : toggles)
        t->setValue(t->getName() == name);
}

void ofxUIRadio::setPosition(float x, float y) {
    ofxUIWidget::setPosition(x, y);
    float bottom = y, right = x;
    for (ofxUIToggle* t : toggles) {
        t->setPosition(x, bottom);
        bottom += t->getRect().height;
        right = std::max(right, x + t->getRect().width);
    }
    rect.width = right - x;
    // Entries 20 and 18 high placed at y 10 give a height of 38; the width is that of the widest
    // entry.
    rect.height = bottom - y;
}

void ofxUIRadio::draw() const {
    for (const ofxUIToggle* t : toggles)
        t->draw();
}

ofxUIWidget* ofxUIRadio::mousePressed(float x, float y) {
    for (ofxUIToggle* t : toggles)
        if (t->isHit(x, y)) {
            for (ofxUIToggle* other : toggles)
                other->setValue(other == t);
            return t;
        }
    return nullptr;
}
