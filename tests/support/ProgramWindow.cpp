/*
 * Drives the program's window with xdotool. openWindow takes the started window's id, then polls
 * its geometry until it equals the screen's, and keeps that as the window's size. at maps picture
 * points to window points with that size, and the click helpers build xdotool commands from it.
 * Each xdotool run is expected to exit with 0 in the current test.
 */
#include "ProgramWindow.h"

#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <utility>

namespace {
// Width and height that the xdotool command prints; 0 where it prints none.
std::pair<int, int> querySize(const std::string& command) {
    // Starts at 0, so a field that no line prints stays 0.
    std::pair<int, int> size{0, 0};
    FILE* query = popen(command.c_str(), "r");
    char line[64];
    while (query && std::fgets(line, sizeof line, query)) {
        // Each line is tried against all three forms: --shell output gives WIDTH= and HEIGHT=
        // lines, while getdisplaygeometry prints the width and height on one line.
        std::sscanf(line, "WIDTH=%d", &size.first);
        std::sscanf(line, "HEIGHT=%d", &size.second);
        std::sscanf(line, "%d %d", &size.first, &size.second);
    }
    if (query)
        pclose(query);
    return size;
}
} // namespace

std::string ProgramWindow::at(double x, double y) const {
    // Scales by window size over picture size and rounds: on a 1920 x 1080 window, picture point
    // (260, 180) becomes 1248 648. While the size is still 0, every point maps to 0 0.
    return std::to_string(static_cast<int>(std::lround(x * width / pictureW))) + " " +
           std::to_string(static_cast<int>(std::lround(y * height / pictureH)));
}

void ProgramWindow::mouse(const std::string& commands) const {
    std::string command = "xdotool " + commands;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void ProgramWindow::moveTo(double x, double y) const {
    mouse("mousemove --window " + id + " " + at(x, y));
}

// Window points go to xdotool unscaled, cut to whole numbers toward zero.
void ProgramWindow::clickWindowPoint(float x, float y) const {
    mouse("mousemove --window " + id + " " + std::to_string(static_cast<int>(x)) + " " +
          std::to_string(static_cast<int>(y)) + " click 1");
}

void ProgramWindow::doubleClick(double x, double y) const {
    moveTo(x, y);
    // Clicks twice, 80 ms apart, wherever the pointer is, which moveTo has just set.
    mouse("click --repeat 2 --delay 80 1");
}

ProgramWindow openWindow(OscTestReceiver& receiver, int pid) {
    ProgramWindow window;
    window.id = startedWindow(receiver, pid);
    std::pair<int, int> screen = querySize("xdotool getdisplaygeometry");
    // Up to 100 tries 100 ms apart, about 10 s; an empty id skips the wait and leaves the size at
    // 0.
    for (int i = 0; i < 100 && !window.id.empty(); ++i) {
        std::pair<int, int> size = querySize("xdotool getwindowgeometry --shell " + window.id);
        if (size == screen) {
            std::tie(window.width, window.height) = size;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return window;
}

void pauseClicks() {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

void selectCircle(const ProgramWindow& window) {
    window.doubleClick(260, 180);
    press(window.id, "T T");
}
