/*
 * Owns a panel's widgets, lays them out, routes mouse input and draws them. place stacks each new
 * widget below the previous one's rectangle. The add methods build a widget and pass it to place,
 * after which the unique_ptr vector owns it. A press picks the topmost visible widget under the
 * point and keeps it in pressed, so drags and the release reach it even outside it. Each widget
 * call returns the changed widget or null, and report passes a non-null one to newGUIEvent.
 * shownWidgets and shownArea are virtual so a subclass can limit what is drawn and hit.
 * Construction joins ofxUIPanelList and destruction leaves it.
 */
#include "ofxUICanvas.h"

#include "ofGraphics.h"
#include "ofxUIPanelList.h"

#include <algorithm>
#include <utility>

ofxUICanvas::ofxUICanvas(float x, float y, float width, float height)
    : ofxUICanvas(ofxUIWidgetKind::canvas, x, y, width, height) {}

ofxUICanvas::ofxUICanvas(ofxUIWidgetKind kind, float x, float y, float width, float height)
    : ofxUIWidget(kind, "") {
    rect.set(x, y, width, height);
    // Translucent black, alpha 150 of 255.
    back = ofColor(0, 0, 0, 150);
    ofxUIPanelList::add(this);
}

ofxUICanvas::~ofxUICanvas() {
    ofxUIPanelList::remove(this);
}

void ofxUICanvas::place(ofxUIWidget* widget) {
    // Example: with the panel at y 10, the first widget goes to 14. If it is 20 high, the next
    // goes to 14 + 20 + 4 = 38.
    float top = rect.y + padding;
    if (!widgets.empty()) {
        const ofRectangle& last = widgets.back()->getRect();
        top = last.y + last.height + padding;
    }
    widget->setPosition(rect.x + padding, top);
    widget->setParent(this);
    widgets.emplace_back(widget);
}

ofxUISpacer* ofxUICanvas::addSpacer() {
    // Spans the panel less the padding on both sides.
    return addSpacer(rect.width - 2 * padding, 1);
}

ofxUISpacer* ofxUICanvas::addSpacer(float width, float height) {
    return addWidgetDown(new ofxUISpacer(width, height));
}

ofxUILabel* ofxUICanvas::addLabel(const std::string& text, ofxUIFontSize size) {
    return addWidgetDown(new ofxUILabel(text, size));
}

ofxUILabelButton* ofxUICanvas::addLabelButton(const std::string& name, bool value) {
    return addWidgetDown(
        new ofxUILabelButton(name, value, rect.width - 2 * padding, ofxUIFontSize::small));
}

ofxUILabelToggle* ofxUICanvas::addLabelToggle(const std::string& name, bool value) {
    return addWidgetDown(
        new ofxUILabelToggle(name, value, rect.width - 2 * padding, ofxUIFontSize::small));
}

ofxUIImageToggle* ofxUICanvas::addImageToggle(const std::string& name, const std::string& path,
                                              bool value, float width, float height) {
    return addWidgetDown(new ofxUIImageToggle(name, path, value, width, height));
}

ofxUIRadio* ofxUICanvas::addRadio(const std::string& name, const std::vector<std::string>& entries,
                                  ofxUIFontSize size) {
    return addWidgetDown(new ofxUIRadio(name, entries, size));
}

ofxUIMinimalSlider* ofxUICanvas::addMinimalSlider(const std::string& name, float min, float max,
                                                  float value, float width, ofxUIFontSize size) {
    return addWidgetDown(new ofxUIMinimalSlider(name, min, max, value, width, 0, size));
}

std::vector<ofxUIWidget*> ofxUICanvas::getWidgets() const {
    std::vector<ofxUIWidget*> all;
    for (const auto& w : widgets)
        all.push_back(w.get());
    return all;
}

void ofxUICanvas::autoSizeToFitWidgets() {
    float right = rect.x, bottom = rect.y;
    // Only shown widgets count towards the size.
    for (size_t i = 0; i < shownWidgets(); ++i) {
        const ofRectangle& r = widgets[i]->getRect();
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    // The top and left padding comes from place, so only the right and bottom margins are added
    // here. Example: a last widget ending at y 58 in a panel at y 10 gives height 52.
    rect.width = right - rect.x + padding;
    rect.height = bottom - rect.y + padding;
}

bool ofxUICanvas::isHit(float x, float y) const {
    ofRectangle area = shownArea();
    return x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height;
}

void ofxUICanvas::draw() const {
    if (!isVisible())
        return;
    ofRectangle area = shownArea();
    ofFill();
    ofSetColor(back);
    ofRect(area.x, area.y, area.width, area.height);
    for (size_t i = 0; i < shownWidgets(); ++i)
        if (widgets[i]->isVisible())
            widgets[i]->draw();
}

bool ofxUICanvas::onMousePressed(float x, float y) {
    if (!isVisible() || !isHit(x, y))
        return false;
    pressed = nullptr;
    // Walks backwards so the widget added last, which is drawn last and so on top, wins where
    // widgets overlap.
    for (size_t i = shownWidgets(); i-- > 0;)
        if (widgets[i]->isVisible() && widgets[i]->isHit(x, y)) {
            pressed = widgets[i].get();
            break;
        }
    // A press inside the panel that hits no widget still returns true, so it is taken.
    if (pressed)
        report(pressed->mousePressed(x, y));
    return true;
}

void ofxUICanvas::onMouseDragged(float x, float y) {
    if (pressed)
        report(pressed->mouseDragged(x, y));
}

void ofxUICanvas::onMouseReleased(float x, float y) {
    // pressed is cleared before the widget is called, so nothing on this panel is touched after
    // report, which may delete it.
    ofxUIWidget* widget = std::exchange(pressed, nullptr);
    if (widget)
        report(widget->mouseReleased(x, y));
}

void ofxUICanvas::report(ofxUIWidget* changed) {
    if (!changed)
        return;
    // Last: a listener may delete this panel.
    ofxUIEventArgs args{changed};
    ofNotifyEvent(newGUIEvent, args);
}
