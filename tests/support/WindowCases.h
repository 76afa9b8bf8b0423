#pragma once

#include "platform/ofBaseApp.h"

#include <functional>

// Runs the application makeApp makes in a width x height window for one frame, in a child
// process (the window system allows one loop per process), and expects it to end cleanly
// reporting "cases run: N" for the given number of cases and no "FAILED" line.
void expectWindowCases(const std::function<ofBaseApp*()>& makeApp, int width, int height,
                       int cases);
