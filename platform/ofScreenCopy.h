#pragma once

#include <GL/gl.h>

#include "ofColor.h"

// The window pixels an opaque drawing of a rectangle left, kept so that the same drawing can
// put them back with a plain copy, instead of sampling and filtering its texture again. Only a
// drawing that covers whole window pixels and does not blend is kept: what it leaves then
// depends on nothing that lies under it. Main thread, inside a frame.
class ofScreenCopy {
public:
    ofScreenCopy() = default;
    ~ofScreenCopy();
    ofScreenCopy(const ofScreenCopy&) = delete;
    ofScreenCopy& operator=(const ofScreenCopy&) = delete;
    ofScreenCopy(ofScreenCopy&& other) noexcept;
    ofScreenCopy& operator=(ofScreenCopy&& other) noexcept;

    // Puts back the pixels kept for a drawing of the rectangle (x, y, w, h) in the current
    // transform and colour; false when none are kept for it.
    bool putBack(float x, float y, float w, float h);
    // Keeps the pixels just drawn into the rectangle, when the drawing qualifies.
    void keep(float x, float y, float w, float h);
    // The drawing changed: nothing kept is valid any more.
    void forget() { kept = false; }

private:
    // The whole window pixels the rectangle covers, counted from the bottom left; false when
    // it does not cover whole pixels inside the window, or when drawing blends.
    bool windowArea(float x, float y, float w, float h, int area[4]) const;
    void release();

    GLuint texture = 0;
    int textureWidth = 0, textureHeight = 0;
    // The GL context the texture belongs to.
    const void* context = nullptr;
    bool kept = false;
    int keptArea[4] = {};
    ofColor keptColor;
};
