/*
 * Builds a temp folder whose config names shapes.png ahead of any extra settings, writes that
 * picture there, and runs the app in a child process from that folder.
 */
#include "support/ShapesWindow.h"

#include "platform/ofAppRunner.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <string>
#include <unistd.h>

ChildResult runOverShapes(const std::function<ofBaseApp*()>& makeApp, int width, int height,
                          int frames, ofWindowMode mode, const std::string& settings) {
    std::string folder = makeTempFolder("image=shapes.png\n" + settings);
    writeShapesPicture(folder + "/shapes.png");
    return runInChild(
        [&] {
            // Exit status 9 tells the parent that the folder could not be entered.
            if (chdir(folder.c_str()) != 0)
                endChild(9);
            ofAppGlutWindow window;
            ofSetFrameLimit(frames);
            ofSetupOpenGL(&window, width, height, mode);
            ofRunApp(makeApp());
            std::printf("runner returned\n");
        },
        60000);
}
