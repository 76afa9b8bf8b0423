#pragma once

#include "platform/ofBitmapStringBatch.h"
#include "platform/ofRectangle.h"

#include <string>
#include <vector>

// The melodies' labels, gathered while the melodies are drawn and drawn together, as late as
// the order of drawing allows: just before the first thing drawn after one of them that may
// cover it, or at the end. Areas are window rectangles: the frame gathers labels only while no
// transform moves the drawing. Main thread, inside a frame.
class LabelBatch {
public:
    // Before anything is drawn into the area: draws the gathered labels first when one of them
    // lies in it.
    void before(const ofRectangle& area);
    // Gathers the label in the current colour, its baseline starting at (x, y).
    void add(const std::string& text, float x, float y);
    void draw();

private:
    ofBitmapStringBatch strings;
    std::vector<ofRectangle> areas;
    // Holds every gathered label's area.
    ofRectangle all;
};
