/*
 * Table tests of the MouseGesture helpers: the double-click test, the colour-to-envelope mapping
 * and the drag step of the picture centre.
 */
#include "app/MouseGesture.h"

#include <gtest/gtest.h>

#include <array>

namespace {
// With an interval of 500, a press counts as a double click only when it comes less than 500 after
// the previous one: 1499 after 1000 does, 1500 does not.
TEST(MouseGesture, DoubleClickIsAPressWithinTheInterval) {
    struct Case {
        long long now, previous;
        bool doubleClick;
    } cases[] = {
        {1400, 1000, true},
        {1499, 1000, true},
        {1500, 1000, false},
        {2000, 1000, false},
        // Past the int range of a long-running clock: still measured in 64 bits.
        {3000000000LL, 2999999900LL, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MouseGesture::isDoubleClick(c.now, c.previous, 500), c.doubleClick)
            << c.now << " after " << c.previous;
}

// The rows fit red, green and blue, each times 10, into entries 1, 2 and 4. Entry 0 is their mean
// on a 0 to 100 scale, truncated: 30,60,90 averages 60 of 255, giving 23. Alpha plays no part.
TEST(MouseGesture, ColourBecomesEnvelope) {
    struct Case {
        ofColor colour;
        std::array<int, 6> envelope;
    } cases[] = {
        {ofColor(255, 255, 255), {100, 2550, 2550, -1, 2550, -1}},
        {ofColor(0, 0, 0), {0, 0, 0, -1, 0, -1}},
        {ofColor(30, 60, 90), {23, 300, 600, -1, 900, -1}},
        {ofColor(255, 0, 0), {33, 2550, 0, -1, 0, -1}},
        {ofColor(0, 0, 255, 0), {33, 0, 0, -1, 2550, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MouseGesture::colourEnvelope(c.colour), c.envelope)
            << int(c.colour.r) << " " << int(c.colour.g) << " " << int(c.colour.b);
}

// The drag is scaled by picture size over window size on each axis, so -10 times 400/1280 moves x
// by -3.125 to 96.875. z is dropped.
TEST(MouseGesture, DragStepIsScaledToThePicture) {
    struct Case {
        float dx, dy;
        int imageW, imageH, windowW, windowH;
        float x, y;
    } cases[] = {
        {10, 0, 2000, 1000, 1000, 1000, 120, 50},
        {-10, 5, 400, 300, 1280, 800, 96.875f, 51.875f},
        {0, 0, 400, 300, 1280, 800, 100, 50},
    };
    for (const Case& c : cases) {
        ofVec3f moved = MouseGesture::dragCentre(ofVec3f(100, 50, 7), c.dx, c.dy, c.imageW,
                                                 c.imageH, c.windowW, c.windowH);
        EXPECT_FLOAT_EQ(moved.x, c.x);
        EXPECT_FLOAT_EQ(moved.y, c.y);
        EXPECT_EQ(moved.z, 0);
    }
}
} // namespace
