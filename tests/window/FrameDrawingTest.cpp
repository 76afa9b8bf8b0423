#include "app/testApp.h"
#include "platform/ofKeys.h"
#include "support/BackBuffer.h"
#include "support/ShapesWindow.h"

#include <gtest/gtest.h>

// The program's frame drawing in a real window: what shows of the picture and the status
// lines in each display mode.
namespace {
class FrameProbe : public testApp {
public:
    explicit FrameProbe(int mode) : testApp(""), mode(mode) {}

    void setup() override {
        testApp::setup();
        displayMode = mode;
    }

    void draw() override {
        testApp::draw();
        BackBuffer frame;
        // A point inside the picture's blue rectangle (picture 400x300, rectangle 40..140 by
        // 40..120), away from its edges and centre where the melody's outline and cross go.
        ofRectangle r = getImageRect();
        insideBlue = frame.at(static_cast<int>(r.x + 65 * r.width / 400),
                              static_cast<int>(r.y + 60 * r.height / 300));
        statusPixels = 0;
        for (int y = 17; y <= 31; ++y)
            for (int x = 40; x < 40 + 8 * 22; ++x)
                statusPixels += frame.at(x, y) == ofColor(0xaa, 0xaa, 0xaa);
    }

    void exit() override {
        testApp::exit();
        std::printf("blue=%s status=%d\n", describe(insideBlue).c_str(), statusPixels);
    }

    int mode;
    ofColor insideBlue;
    int statusPixels = 0;
};

TEST(FrameDrawing, PictureAndStatusLinesByDisplayMode) {
    struct Case {
        int mode;
        bool pictureShown;
        bool statusShown;
    };
    const Case cases[] = {{0, true, true}, {2, false, false}, {3, false, false}};
    for (const Case& c : cases) {
        ChildResult r = runOverShapes([&] { return new FrameProbe(c.mode); }, 800, 600, 4);
        ASSERT_TRUE(r.exited) << r.output;
        int red = -1, green = -1, blue = -1, status = -1;
        size_t at = r.output.find("blue=");
        ASSERT_NE(at, std::string::npos) << r.output;
        std::sscanf(r.output.c_str() + at, "blue=%d,%d,%d status=%d", &red, &green, &blue, &status);
        // The picture's own colour there is red 0, green 160, blue 255; the dark modes show
        // only greys of the fading trails and the melodies' fills.
        if (c.pictureShown) {
            EXPECT_LT(red, 20) << c.mode;
            EXPECT_NEAR(green, 160, 20) << c.mode;
            EXPECT_GT(blue, 230) << c.mode;
        } else {
            EXPECT_LT(blue - red, 100) << "mode " << c.mode << " shows the picture";
        }
        if (c.statusShown)
            EXPECT_GT(status, 20) << "no status line in mode " << c.mode;
        else
            EXPECT_EQ(status, 0) << "status line in mode " << c.mode;
    }
}
// The frame drawn with settings at the ends of their range: the volume envelope's factors far
// beyond any grey, and the panning view on with a zoom that takes the picture beyond any
// window. The sanitizer build proves that the drawing cuts no such number to an int.
class PanningOn : public testApp {
public:
    PanningOn() : testApp("") {}
    void setup() override {
        testApp::setup();
        keyPressed(OF_KEY_RETURN);
    }
};

TEST(FrameDrawing, SettingsAtTheEndsOfTheirRange) {
    ChildResult r = runOverShapes([] { return new PanningOn; }, 800, 600, 4, OF_WINDOW,
                                  "minVolume=2147483647\nmaxVolume=-2147483648\npan.scale=1e38\n");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("runner returned"), std::string::npos) << r.output;
}
} // namespace
