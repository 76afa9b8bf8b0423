#pragma once

#include <algorithm>

constexpr float PI = 3.14159265358979323846f;
constexpr float TWO_PI = 6.28318530717958647693f;

// Maps value from [inMin, inMax] to [outMin, outMax]; an empty input range maps to outMin.
float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp = false);
float ofClamp(float value, float lo, float hi);
float ofLerp(float start, float stop, float amount);
float ofDist(float x1, float y1, float x2, float y2);
bool ofInRange(float value, float lo, float hi);
