/*
 * A float rectangle with public fields that are never normalised, so a negative width or height
 * makes inside false for every point.
 */
#pragma once

#include "ofVec3f.h"

// Axis-aligned rectangle: (x, y) is the top-left corner.
class ofRectangle {
public:
    float x = 0, y = 0, width = 0, height = 0;

    ofRectangle() = default;
    ofRectangle(float x, float y, float w, float h) : x(x), y(y), width(w), height(h) {}

    void set(float nx, float ny, float w, float h) {
        x = nx;
        y = ny;
        width = w;
        height = h;
    }
    ofVec3f getCenter() const { return {x + width * 0.5f, y + height * 0.5f, 0}; }
    bool inside(float px, float py) const {
        // Edges are excluded: the corner (x, y) itself is outside.
        return px > x && py > y && px < x + width && py < y + height;
    }
    bool inside(const ofVec3f& p) const { return inside(p.x, p.y); }
    bool operator==(const ofRectangle& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
