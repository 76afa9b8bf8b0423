#pragma once

#include "platform/ofBaseApp.h"
#include "support/ChildProcess.h"

#include <functional>

// Runs the application makeApp makes in a width x height window for the given number of
// frames, in a child process (one loop per process), from a new folder whose settings load
// the shapes picture.
ChildResult runOverShapes(const std::function<ofBaseApp*()>& makeApp, int width, int height,
                          int frames);
