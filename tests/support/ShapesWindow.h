#pragma once

#include "platform/ofAppGlutWindow.h"
#include "platform/ofBaseApp.h"
#include "support/ChildProcess.h"

#include <functional>
#include <string>

// Runs the application makeApp makes in a width x height window (or over the whole screen)
// for the given number of frames (0: no limit), in a child process (one loop per process),
// from a new folder whose settings load the shapes picture, followed by the given settings
// lines. The child prints "runner returned" when the loop returns rather than ending the
// process.
ChildResult runOverShapes(const std::function<ofBaseApp*()>& makeApp, int width, int height,
                          int frames, ofWindowMode mode = OF_WINDOW,
                          const std::string& settings = "");
