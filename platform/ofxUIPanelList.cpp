/*
 * Keeps every panel in one list ordered by layer, plain, then raised, then titled. Drawing in list
 * order and hit-testing in reverse put later, higher panels on top. The state lives in
 * function-local statics: the list, the raised panels and the panel that took the current press. A
 * press picks that panel, and it gets the drags until the release clears it.
 */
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

std::vector<const ofxUICanvas*>& ofxUIPanelList::raisedPanels() {
    static std::vector<const ofxUICanvas*> raised;
    return raised;
}

int ofxUIPanelList::layer(const ofxUICanvas* panel) {
    if (panel->getKind() == ofxUIWidgetKind::superCanvas)
        return 2;
    const auto& raised = raisedPanels();
    return std::find(raised.begin(), raised.end(), panel) != raised.end() ? 1 : 0;
}

void ofxUIPanelList::putOnTopOfLayer(ofxUICanvas* panel) {
    auto& all = panels();
    int own = layer(panel);
    // Inserts before the first panel of a higher layer, so at the end of its own: in layers
    // 0,0,1,2 a new plain panel becomes third.
    all.insert(std::find_if(all.begin(), all.end(),
                            [own](const ofxUICanvas* p) { return layer(p) > own; }),
               panel);
}

// Plain panels, which are rebuilt as the program changes, stay below the titled ones, so a
// rebuilt list never covers a panel the performer opened.
void ofxUIPanelList::add(ofxUICanvas* panel) {
    putOnTopOfLayer(panel);
}

void ofxUIPanelList::remove(ofxUICanvas* panel) {
    auto& all = panels();
    all.erase(std::remove(all.begin(), all.end(), panel), all.end());
    auto& raised = raisedPanels();
    raised.erase(std::remove(raised.begin(), raised.end(), panel), raised.end());
    // A deleted panel must not keep getting the drags or the release of a press.
    if (pressedPanel() == panel)
        pressedPanel() = nullptr;
}

void ofxUIPanelList::raise(ofxUICanvas* panel) {
    auto& all = panels();
    auto listed = std::find(all.begin(), all.end(), panel);
    if (listed == all.end() || panel->getKind() == ofxUIWidgetKind::superCanvas)
        return;
    all.erase(listed);
    // A panel already raised is not listed twice; it only moves to the end of layer 1.
    if (layer(panel) == 0)
        raisedPanels().push_back(panel);
    putOnTopOfLayer(panel);
}

void ofxUIPanelList::draw() {
    ofPushStyle();
    ofEnableAlphaBlending();
    for (const ofxUICanvas* panel : panels())
        panel->draw();
    ofPopStyle();
}

void ofxUIPanelList::mousePressed(float x, float y, int button) {
    // Cleared before the button check, so a press with another button ends the drags of an earlier
    // one.
    pressedPanel() = nullptr;
    if (button != 0)
        return;
    // A copy: the panel's listeners may make or delete panels.
    std::vector<ofxUICanvas*> all = panels();
    // In reverse, the topmost panel drawn is tested first.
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
    // The press ends on any release, whichever button it was.
    ofxUICanvas* panel = std::exchange(pressedPanel(), nullptr);
    if (button == 0 && panel)
        panel->onMouseReleased(x, y);
}
