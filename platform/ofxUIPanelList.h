#pragma once

#include <vector>

class ofxUICanvas;

// Every panel that exists, in the order they were made, raised panels above plain ones and titled
// panels above both: the window draws them after the application's drawing, later ones on top,
// and hands them the mouse after the application has seen it. A press goes to the topmost visible
// panel under the pointer, which then gets the drags and the release of that press. Panels made or
// deleted while input is handed out are safe. Main thread only.
class ofxUIPanelList {
public:
    static void add(ofxUICanvas* panel);
    static void remove(ofxUICanvas* panel);
    // Puts a plain panel above the other plain panels and those raised before it, and keeps it
    // above plain panels made later, so a panel shown over others takes the clicks where it is
    // seen; titled panels stay above it. Nothing for a titled panel.
    static void raise(ofxUICanvas* panel);

    static void draw();
    // Buttons other than the left one are not the panels' business.
    static void mousePressed(float x, float y, int button);
    static void mouseDragged(float x, float y, int button);
    static void mouseReleased(float x, float y, int button);

private:
    static std::vector<ofxUICanvas*>& panels();
    static ofxUICanvas*& pressedPanel();
    static std::vector<const ofxUICanvas*>& raisedPanels();
    // 0 for plain panels, 1 for raised ones, 2 for titled ones.
    static int layer(const ofxUICanvas* panel);
    static void putOnTopOfLayer(ofxUICanvas* panel);
};
