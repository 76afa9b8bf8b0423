#include "LabelBatch.h"

#include <algorithm>

namespace {
bool overlap(const ofRectangle& a, const ofRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Where a one-line label's glyphs can fall: 8 pixels a character from its start, 11 above
// to 3 below its baseline, with a pixel or two to spare.
ofRectangle labelArea(const std::string& text, float x, float y) {
    return {x - 2, y - 14, 8.f * text.size() + 4, 20};
}
} // namespace

void LabelBatch::before(const ofRectangle& area) {
    if (areas.empty() || !overlap(area, all))
        return;
    for (const ofRectangle& label : areas) {
        if (overlap(area, label)) {
            draw();
            return;
        }
    }
}

void LabelBatch::add(const std::string& text, float x, float y) {
    ofRectangle area = labelArea(text, x, y);
    if (areas.empty()) {
        all = area;
    } else {
        float right = std::max(all.x + all.width, area.x + area.width);
        float bottom = std::max(all.y + all.height, area.y + area.height);
        all.x = std::min(all.x, area.x);
        all.y = std::min(all.y, area.y);
        all.width = right - all.x;
        all.height = bottom - all.y;
    }
    areas.push_back(area);
    strings.add(text, x, y);
}

void LabelBatch::draw() {
    strings.draw();
    areas.clear();
}
