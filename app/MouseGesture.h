#pragma once

#include "platform/ofColor.h"
#include "platform/ofVec3f.h"

#include <array>
#include <cstdint>

// The arithmetic of the mouse input: double-click timing, the colour sample and the drag
// step. Pure functions; the application's mouse handlers apply them.
namespace MouseGesture {
// A press that follows the previous press or release by less than interval ms.
bool isDoubleClick(int64_t now, int64_t previous, int64_t interval);
// The six envelope values sampled from a colour: amp from its lightness (0..100), attack,
// decay and release from red, green and blue (0..2550); -1 for the two not set.
std::array<int, 6> colourEnvelope(const ofColor& colour);
// The new centre after a drag step of (dx, dy) window pixels, scaled to the picture; z is 0.
ofVec3f dragCentre(const ofVec3f& centre, float dx, float dy, int imageW, int imageH, int windowW,
                   int windowH);
} // namespace MouseGesture
