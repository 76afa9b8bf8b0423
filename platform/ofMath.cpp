/*
 * Float helpers for mapping, clamping, interpolation, distance and range tests.
 */
#include "ofMath.h"

#include <cmath>

float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    // Guards the division below, e.g. ofMap(5, 2, 2, 0, 10) gives 0.
    if (std::fabs(inMin - inMax) < 1e-30f)
        return outMin;
    float out = (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    if (clamp)
        out = outMax < outMin ? ofClamp(out, outMax, outMin) : ofClamp(out, outMin, outMax);
    return out;
}

float ofClamp(float value, float lo, float hi) {
    return std::min(std::max(value, lo), hi);
}

float ofLerp(float start, float stop, float amount) {
    return start + (stop - start) * amount;
}

float ofDist(float x1, float y1, float x2, float y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

bool ofInRange(float value, float lo, float hi) {
    return value >= std::min(lo, hi) && value <= std::max(lo, hi);
}
