#pragma once

#include "ofxUICanvas.h"

// A panel with a title on top; a click on the title folds the panel to the title alone and the
// next one unfolds it.
class ofxUISuperCanvas : public ofxUICanvas {
public:
    ofxUISuperCanvas(const std::string& title, float x, float y, float width, float height,
                     ofxUIFontSize size);

    ofxUILabel* getCanvasTitle() const { return title; }
    bool isMinimized() const { return minimized; }

    bool onMousePressed(float x, float y) override;

protected:
    size_t shownWidgets() const override { return minimized ? 1 : widgets.size(); }
    ofRectangle shownArea() const override;

private:
    ofxUILabel* title;
    bool minimized = false;
};
