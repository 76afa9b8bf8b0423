#pragma once

#include <string>

// Melodies the picture of writeFortyShapes makes.
constexpr int fortyShapesMelodies = 40;

// Ten shapes of four nested levels of brightness on black: each of the four thresholds of
// the analysis finds ten outlines, one level of every shape, so the picture makes 40
// melodies of different sizes.
void writeFortyShapes(const std::string& path);
