#pragma once

#include "platform/ofColor.h"
#include "platform/ofRectangle.h"

#include <string>
#include <vector>

// A pixel a test expects, in window pixels from the top left.
struct PixelProbe {
    int x, y;
    ofColor want;
};

// The window's back buffer as drawn so far in this frame, read at construction (before the
// swap). Positions are window pixels from the top left.
class BackBuffer {
public:
    BackBuffer();

    // A pixel outside the window reads as a colour no test draws.
    ofColor at(int x, int y) const;
    // One line for each probe whose pixel differs from its colour by more than tolerance in
    // some channel.
    std::vector<std::string> mismatches(const std::vector<PixelProbe>& probes, int tolerance) const;
    // The pixels that differ from those of another frame of the same size.
    int countDifferences(const BackBuffer& other) const;
    // The smallest rectangle of whole pixels that holds every pixel of the window whose colour
    // is not ground; empty (width 0) when there is none.
    ofRectangle changedArea(const ofColor& ground) const;
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    int width, height;
    std::vector<unsigned char> pixels;
};

std::string describe(const ofColor& c);
