/*
 * Pure arithmetic for the mouse handlers.
 */
#include "MouseGesture.h"

namespace MouseGesture {
bool isDoubleClick(int64_t now, int64_t previous, int64_t interval) {
    return now - previous < interval;
}

std::array<int, 6> colourEnvelope(const ofColor& colour) {
    int hex = colour.getHex();
    int r = (hex >> 16) & 0xff;
    int g = (hex >> 8) & 0xff;
    int b = hex & 0xff;
    // Lightness 255 gives 100, and 128 gives 50 once truncated.
    int amp = static_cast<int>(colour.getLightness() / 2.55);
    return {amp, r * 10, g * 10, -1, b * 10, -1};
}

ofVec3f dragCentre(const ofVec3f& centre, float dx, float dy, int imageW, int imageH, int windowW,
                   int windowH) {
    // The window step is scaled by picture over window size: dx 10 in an 800-wide window over a
    // 1600-wide picture moves x by 20.
    return ofVec3f(centre.x + dx * imageW / windowW, centre.y + dy * imageH / windowH, 0);
}
} // namespace MouseGesture
