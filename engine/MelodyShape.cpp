#include "MelodyShape.h"

#include "Melody.h"
#include "platform/ofGraphics.h"

#include <algorithm>
#include <cmath>

namespace {
// From these note counts on, the outline and the note dots would only clutter the picture.
const size_t outlineNoteLimit = 200;
const size_t dotNoteLimit = 20;

// Adds window points to a line, leaving out each one that lies within half a pixel of the one
// added before it. An outline found in a photograph has a point at every pixel step of the
// photograph; drawn smaller than the photograph, it has several to a window pixel, and each
// would cost a piece of line that shows nothing more.
class PixelLine {
public:
    explicit PixelLine(ofOutline& line) : line(line) { line.clear(); }
    void add(float x, float y) {
        if (std::fabs(x - lastX) < 0.5f && std::fabs(y - lastY) < 0.5f)
            return;
        line.addVertex(x, y);
        lastX = x;
        lastY = y;
    }

private:
    ofOutline& line;
    float lastX = NAN, lastY = NAN;
};
} // namespace

void MelodyShape::copy(const Melody& m, float newX0, float newY0, float newSx, float newSy) {
    if (newX0 != x0 || newY0 != y0 || newSx != sx || newSy != sy) {
        x0 = newX0;
        y0 = newY0;
        sx = newSx;
        sy = newSy;
        changed = true;
    }
    if (m.shapeStamp() == copiedStamp)
        return;
    copiedStamp = m.shapeStamp();
    points = m.points;
    notes.clear();
    for (const Note* n : m.notes)
        notes.push_back(NoteMark{n->pt, n->velo != 0, n->synlev != 0});
    center = m.center;
    origin = m.origin;
    changed = true;
}

void MelodyShape::rebuild() {
    left = top = INFINITY;
    right = bottom = -INFINITY;
    auto include = [&](float x, float y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    PixelLine outlineLine(outline);
    for (const ofVec3f& p : points) {
        outlineLine.add(screenX(p.x), screenY(p.y));
        include(screenX(p.x), screenY(p.y));
    }
    for (const NoteMark& n : notes)
        include(screenX(n.pt.x), screenY(n.pt.y));
    PixelLine pathLine(path);
    size_t along = 0;
    pathOnOutline = true;
    for (const NoteMark& n : notes) {
        if (!n.sounding)
            continue;
        pathLine.add(screenX(n.pt.x), screenY(n.pt.y));
        pathOnOutline = pathOnOutline && along < points.size() && points[along] == n.pt;
        ++along;
    }
    pathOnOutline = pathOnOutline && along == points.size();
    changed = false;
}

ofRectangle MelodyShape::area() {
    if (changed)
        rebuild();
    // Lines of width 2 and the note dots reach 2 pixels beyond their points, smoothed edges a
    // pixel more; the centre cross 3 pixels from the centre.
    const float margin = 4;
    float cx = screenX(center.x), cy = screenY(center.y);
    float x0 = std::min(left, cx - 3) - margin, x1 = std::max(right, cx + 3) + margin;
    float y0 = std::min(top, cy - 3) - margin, y1 = std::max(bottom, cy + 3) + margin;
    return {x0, y0, x1 - x0, y1 - y0};
}

void MelodyShape::drawOutline() {
    ofSetLineWidth(1);
    outline.draw();
}

void MelodyShape::draw(bool detailed, bool filled, bool highlighted, ofColor color) {
    if (changed)
        rebuild();
    ofColor drawColor = highlighted ? ofColor::white : color;
    if (filled) {
        ofFill();
        // A melody moved away from where it was made stands out more solidly.
        drawColor.a = static_cast<unsigned char>(std::min(center.distance(origin) + 10, 80.0f));
    } else {
        ofNoFill();
    }
    ofSetColor(drawColor);
    if (notes.empty()) {
        drawOutline();
        return;
    }
    // An outline under a path through the same points is covered by it where neither blends:
    // a smooth line of width 2 covers the pixels of one of width 1, in the same colour.
    bool outlineCovered = pathOnOutline && !filled && !ofGetAlphaBlending() && ofGetSmoothing();
    if (detailed && notes.size() < outlineNoteLimit && !outlineCovered)
        drawOutline();
    ofSetLineWidth(2);
    path.draw();
    ofFill();
    ofSetColor(drawColor);
    if (notes.size() < dotNoteLimit) {
        for (const NoteMark& n : notes) {
            if (!n.sounding)
                continue;
            bool accented = (detailed || highlighted) && n.onBeat;
            ofSetColor(accented ? ofColor::red : drawColor);
            ofCircle(screenX(n.pt.x), screenY(n.pt.y), 2);
        }
    }
    if (detailed) {
        ofSetColor(drawColor);
        float cx = screenX(center.x), cy = screenY(center.y);
        ofLine(cx - 3, cy, cx + 3, cy);
        ofLine(cx, cy - 3, cx, cy + 3);
    }
}
