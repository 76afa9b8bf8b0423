#pragma once

#include <vector>

class ofxUICanvas;

// Every panel that exists, in the order they were made, titled panels above plain ones: the
// window draws them after the application's drawing, later ones on top, and hands them the mouse
// after the application has seen it. A press goes to the topmost visible panel under the pointer,
// which then gets the drags and the release of that press. Panels made or deleted while input is
// handed out are safe. Main thread only.
class ofxUIPanelList {
public:
    static void add(ofxUICanvas* panel);
    static void remove(ofxUICanvas* panel);

    static void draw();
    // Buttons other than the left one are not the panels' business.
    static void mousePressed(float x, float y, int button);
    static void mouseDragged(float x, float y, int button);
    static void mouseReleased(float x, float y, int button);

private:
    static std::vector<ofxUICanvas*>& panels();
    static ofxUICanvas*& pressedPanel();
};
