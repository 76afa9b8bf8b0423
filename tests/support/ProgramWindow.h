#pragma once

#include "support/OscTestReceiver.h"

#include <string>

// The window of the real program over the shapes picture (see TempFolder.h), steered with the
// mouse. The picture (400 x 300) is scaled onto the whole window, so a picture point is clicked
// at its scaled window point.
struct ProgramWindow {
    static constexpr int pictureW = 400, pictureH = 300;

    std::string id;
    int width = 0, height = 0;

    // The window point of the picture point, as the program maps it back.
    std::string at(double x, double y) const;
    // Runs xdotool with the pointer commands, aimed at this window.
    void mouse(const std::string& commands) const;
    void moveTo(double x, double y) const;
    // A click of the left button on a window point.
    void clickWindowPoint(float x, float y) const;
    // A double click of the left button on a picture point, which selects the shape there.
    void doubleClick(double x, double y) const;
};

// The program's window, once it has started, when it covers the whole screen (it opens smaller,
// then goes full screen); its size stays 0 when it never does within 10 s.
ProgramWindow openWindow(OscTestReceiver& receiver, int pid);

// Presses further than the double-click interval apart.
void pauseClicks();

// Selects the big circle with a double click and makes it send to OSC as well (T T); the
// melody is not started.
void selectCircle(const ProgramWindow& window);
