/*
 * Runs the real program over the shapes picture with two sample folders that do not exist, and
 * reads its second status line back from the frame. The probe's `draw` scans rows 17 to 32 for
 * pixels of exactly the time's grey and for strongly red pixels, and keeps the leftmost and
 * rightmost column of each. `exit` prints these ranges so the test can parse them from the child's
 * output. The test repeats this at widths 1280 and 1024, so the layout is checked at both.
 */
#include "app/testApp.h"
#include "support/BackBuffer.h"
#include "support/ShapesWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

// The second status line of the real program, read back as pixels: a long notice (two sample
// folders missing, said at start in red) and the grey port and time never share a pixel
// column, and the time ends inside the window.
namespace {
const ofColor timeGrey(0x77, 0x77, 0x77);

class InfoLineProbe : public testApp {
public:
    InfoLineProbe() : testApp("") {}

    void draw() override {
        testApp::draw();
        BackBuffer frame;
        width = frame.getWidth();
        // Rows 17 to 32 cover the second status line; every column is scanned.
        for (int y = 17; y <= 32; ++y)
            for (int x = 0; x < width; ++x) {
                ofColor p = frame.at(x, y);
                if (p == timeGrey) {
                    greyFrom = std::min(greyFrom, x);
                    greyTo = std::max(greyTo, x);
                } else if (p.r > 200 && p.g < 40 && p.b < 40) {
                    redFrom = std::min(redFrom, x);
                    redTo = std::max(redTo, x);
                }
            }
    }

    void exit() override {
        // Starting values INT_MAX and -1 are kept when a colour never appears, which the test
        // reads as "not shown".
        std::printf("width=%d red=%d..%d grey=%d..%d\n", width, redFrom, redTo, greyFrom, greyTo);
        // Flushed before the program's own closing runs, so this line is written out ahead of
        // anything that closing prints.
        std::fflush(stdout);
        testApp::exit();
    }

    int width = 0;
    int redFrom = INT_MAX, redTo = -1, greyFrom = INT_MAX, greyTo = -1;
};

TEST(InfoLine, ALongNoticeStaysClearOfThePortAndTime) {
    for (int windowWidth : {1280, 1024}) {
        SCOPED_TRACE(windowWidth);
        ChildResult r =
            runOverShapes([] { return new InfoLineProbe; }, windowWidth, 400, 8, OF_WINDOW,
                          "sampledirs=te-missing-sound-folder-one;te-missing-sound-folder-two\n");
        ASSERT_TRUE(r.exited) << r.output;
        int width = 0, redFrom = 0, redTo = 0, greyFrom = 0, greyTo = 0;
        size_t at = r.output.find("width=");
        ASSERT_NE(at, std::string::npos) << r.output;
        // All five fields must parse; a partial match would leave zeros that could pass the checks
        // below.
        ASSERT_EQ(std::sscanf(r.output.c_str() + at, "width=%d red=%d..%d grey=%d..%d", &width,
                              &redFrom, &redTo, &greyFrom, &greyTo),
                  5)
            << r.output;
        ASSERT_EQ(width, windowWidth);
        ASSERT_GE(redTo, 0) << "no notice shown\n" << r.output;
        ASSERT_GE(greyTo, 0) << "no port and time shown\n" << r.output;
        // Dividing by 10 lets the notice start anywhere in columns 220 to 229.
        EXPECT_EQ(redFrom / 10, 22) << "the notice does not begin where it always did";
        EXPECT_LT(redTo, greyFrom) << "the notice runs into the port and time";
        // The 4-pixel margin requires the time to end clearly before the right edge.
        EXPECT_LT(greyTo, width - 4) << "the time is cut at the window's edge";
    }
}
} // namespace
