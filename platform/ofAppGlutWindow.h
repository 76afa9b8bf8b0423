#pragma once

#include <atomic>
#include <string>

class ofBaseApp;

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

// The one GLUT window and its frame loop. Everything here runs on the main thread.
class ofAppGlutWindow {
public:
    void setGlutDisplayString(const std::string& text) { displayString = text; }

    // Opens the window; a missing display is reported and ends the process with status 1.
    void setupOpenGL(int width, int height, ofWindowMode mode);
    // Calls setup, then update once per frame until the loop is left; draw follows each update
    // while the window shows.
    void runAppViaInfiniteLoop(ofBaseApp* app);
    void leaveLoop();

    std::string displayString = "rgba double";
    int width = 0, height = 0;
    int frameRate = 60;
    // Frames after which the loop ends by itself; 0 = no limit.
    int frameLimit = 0;
    int frameNum = 0;
    // Frame number at the last drawing, and timer periods spent waiting for it after the limit.
    int drawnFrames = 0;
    int framesWaitedForDrawing = 0;
    bool escapeQuitsApp = true;
    int keyModifiers = 0;
    // Whether the window may be used: false once it is closed or gone, and from the moment the
    // exit hook begins (on whatever thread).
    std::atomic<bool> open{false};
};
