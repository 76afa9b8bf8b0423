/*
 * Reads the back buffer once, at construction, into a tightly packed RGB copy, then answers every
 * query from that copy: single pixels, probe checks, counts of changed pixels against another
 * frame, and the bounding box of pixels unlike a ground colour. OpenGL returns rows bottom-up, so
 * at() flips y, and countDifferences compares raw bytes, which sit in the same order in both
 * frames.
 */
#include "BackBuffer.h"

#include "platform/ofAppRunner.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

BackBuffer::BackBuffer() : width(ofGetWidth()), height(ofGetHeight()) {
    pixels.resize(static_cast<size_t>(width) * height * 3);
    // Alignment 1 makes each row exactly width*3 bytes, the size resized above; with the default
    // of 4, a width of 5 would pad each row to 16 bytes and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
}

ofColor BackBuffer::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return ofColor(100, 50, 200);
    // Row 0 of the read is the bottom of the window: in a window 100 pixels high, y 0 reads row
    // 99.
    const unsigned char* p = &pixels[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
    return ofColor(p[0], p[1], p[2]);
}

std::vector<std::string> BackBuffer::mismatches(const std::vector<PixelProbe>& probes,
                                                int tolerance) const {
    std::vector<std::string> lines;
    for (const PixelProbe& p : probes) {
        ofColor got = at(p.x, p.y);
        // Each channel is compared on its own, and a tolerance of 0 asks for an exact match.
        if (std::abs(got.r - p.want.r) > tolerance || std::abs(got.g - p.want.g) > tolerance ||
            std::abs(got.b - p.want.b) > tolerance)
            lines.push_back("(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") is " +
                            describe(got) + ", not " + describe(p.want));
    }
    return lines;
}

int BackBuffer::countDifferences(const BackBuffer& other) const {
    // Frames of different sizes count as wholly different.
    if (width != other.width || height != other.height)
        return width * height;
    int count = 0;
    // Three bytes a pixel; a pixel counts once, however many of its channels differ.
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        count += pixels[i] != other.pixels[i] || pixels[i + 1] != other.pixels[i + 1] ||
                 pixels[i + 2] != other.pixels[i + 2];
    return count;
}

ofRectangle BackBuffer::changedArea(const ofColor& ground) const {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y) == ground)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // right stays -1 only when no pixel differed from ground.
    if (right < 0)
        return ofRectangle();
    // Bounds are inclusive, hence the +1: a single differing pixel at (3,4) gives a 1x1 rectangle
    // at 3,4.
    return ofRectangle(left, top, right - left + 1, bottom - top + 1);
}

std::string describe(const ofColor& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}
