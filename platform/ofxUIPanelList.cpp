#include "ofxUIPanelList.h"

#include "ofGraphics.h"
#include "ofxUICanvas.h"

#include <algorithm>
#include <utility>

std::vector<ofxUICanvas*>& ofxUIPanelList::panels() {
    static std::vector<ofxUICanvas*> all;
    return all;
}

ofxUICanvas*& ofxUIPanelList::pressedPanel() {
    static ofxUICanvas* pressed = nullptr;
    return pressed;
}

void ofxUIPanelList::add(ofxUICanvas* panel) {
    auto& all = panels();
    if (panel->getKind() == ofxUIWidgetKind::superCanvas) {
        all.push_back(panel);
        return;
    }
    // Plain panels, which are rebuilt as the program changes, stay below the titled ones, so
    // a rebuilt list never covers a panel the performer opened.
    auto firstTitled = std::find_if(all.begin(), all.end(), [](const ofxUICanvas* p) {
        return p->getKind() == ofxUIWidgetKind::superCanvas;
    });
    all.insert(firstTitled, panel);
}

void ofxUIPanelList::remove(ofxUICanvas* panel) {
    auto& all = panels();
    all.erase(std::remove(all.begin(), all.end(), panel), all.end());
    if (pressedPanel() == panel)
        pressedPanel() = nullptr;
}

void ofxUIPanelList::draw() {
    ofPushStyle();
    ofEnableAlphaBlending();
    for (const ofxUICanvas* panel : panels())
        panel->draw();
    ofPopStyle();
}

void ofxUIPanelList::mousePressed(float x, float y, int button) {
    pressedPanel() = nullptr;
    if (button != 0)
        return;
    // A copy: the panel's listeners may make or delete panels.
    std::vector<ofxUICanvas*> all = panels();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->isVisible() && (*it)->isHit(x, y)) {
            pressedPanel() = *it;
            (*it)->onMousePressed(x, y);
            return;
        }
}

void ofxUIPanelList::mouseDragged(float x, float y, int button) {
    if (button == 0 && pressedPanel())
        pressedPanel()->onMouseDragged(x, y);
}

void ofxUIPanelList::mouseReleased(float x, float y, int button) {
    ofxUICanvas* panel = std::exchange(pressedPanel(), nullptr);
    if (button == 0 && panel)
        panel->onMouseReleased(x, y);
}
