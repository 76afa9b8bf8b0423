#include "engine/Panning.h"
#include "platform/ofClock.h"
#include "platform/ofKeys.h"
#include "support/OscLoopback.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Pan and attenuation of points for a listener and scale.
TEST(Panning, PanFollowsTheSideAndAttenuationTheSquaredDistance) {
    const struct {
        float scale, listenerX, listenerY, x, y, pan, attenuation;
    } cases[] = {
        {2.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f},     // at the listener
        {2.0f, 0.5f, 0.5f, 0.0f, 0.0f, -2.0f, -100.0f}, // a corner loses 100
        {2.0f, 0.5f, 0.5f, 1.0f, 1.0f, 2.0f, -100.0f},  // y only attenuates
        {3.0f, 0.5f, 0.5f, 0.0f, 0.5f, -3.0f, -75.0f},  // left edge, scale 3
        {3.0f, 0.5f, 0.5f, 1.0f, 0.5f, 3.0f, -75.0f},   // right edge, scale 3
        {2.0f, 0.0f, 0.0f, 0.25f, 0.5f, 1.0f, -62.5f},  // listener in the corner
        {0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f},     // no scale, no effect
    };
    for (const auto& c : cases) {
        Panning p;
        p.scale = c.scale;
        p.offsetX = c.listenerX;
        p.offsetY = c.listenerY;
        EXPECT_FLOAT_EQ(p.getPan(c.x, c.y), c.pan) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.getAttenuation(c.x, c.y), c.attenuation) << c.x << "," << c.y;
    }
}

// Shift keys move the listener by 0.05 without a limit and report it over OSC; with the
// panning off no key is taken.
TEST(Panning, KeysMoveTheListenerAndReportIt) {
    OscLoopback osc;
    const struct {
        bool enabled;
        std::vector<int> keys;
        bool taken;
        float x, y;
    } cases[] = {
        {false, {OF_KEY_RIGHT}, false, 0.5f, 0.5f},
        {true, {'a'}, false, 0.5f, 0.5f},
        {true, {OF_KEY_LEFT, OF_KEY_UP}, true, 0.45f, 0.45f},
        {true, {OF_KEY_DOWN, OF_KEY_DOWN, OF_KEY_RIGHT}, true, 0.55f, 0.6f},
        {true, {OF_KEY_RIGHT, OF_KEY_HOME}, true, 0.0f, 0.0f},
        {true, std::vector<int>(20, OF_KEY_RIGHT), true, 1.5f, 0.5f},
    };
    for (const auto& c : cases) {
        Panning p;
        p.osc = &osc.sender;
        p.scale = 3.0f;
        p.enabled = c.enabled;
        for (int key : c.keys)
            EXPECT_EQ(p.handle(key), c.taken) << key;
        EXPECT_NEAR(p.offsetX, c.x, 1e-5);
        EXPECT_NEAR(p.offsetY, c.y, 1e-5);
        if (!c.taken)
            continue;
        std::vector<ReceivedOsc> got;
        for (size_t i = 0; i < c.keys.size(); i++) {
            ReceivedOsc m;
            ASSERT_TRUE(osc.receiver.receive(m));
            got.push_back(m);
        }
        const ReceivedOsc& last = got.back();
        EXPECT_EQ(last.address, "/te/pan");
        EXPECT_EQ(last.types, ",ffff");
        ASSERT_EQ(last.numbers.size(), 4u);
        EXPECT_NEAR(last.numbers[0], c.x, 1e-5);
        EXPECT_NEAR(last.numbers[1], c.y, 1e-5);
        EXPECT_NEAR(last.numbers[2], 0.5, 1e-5);
        EXPECT_NEAR(last.numbers[3], 3.0, 1e-5);
    }
    ReceivedOsc none;
    EXPECT_FALSE(osc.receiver.receive(none, 200)) << none.address;
}

class PanningClock : public ::testing::Test {
protected:
    void SetUp() override { ofSetClock(&clock); }
    void TearDown() override { ofSetClock(nullptr); }
    ofManualClock clock{1000};
};

// A glide moves straight from where it began to its target over the glide time, frame by
// frame, and stops at the last frame inside that time.
TEST_F(PanningClock, GlideMovesFrameByFrameAndStopsAtItsLastFrame) {
    ofxIniSettings settings;
    settings.parse("pan.transition=1000\n");
    Panning p;
    p.init(settings, nullptr);
    p.startGlide(1.0f, 0.0f, 1000);
    const struct {
        int at;
        float x, y;
    } frames[] = {{1000, 0.5f, 0.5f},
                  {1250, 0.625f, 0.375f},
                  {1900, 0.95f, 0.05f},
                  {2000, 0.95f, 0.05f},
                  {2400, 0.95f, 0.05f}};
    for (const auto& f : frames) {
        clock.set(f.at);
        p.update();
        EXPECT_NEAR(p.offsetX, f.x, 1e-5) << f.at;
        EXPECT_NEAR(p.offsetY, f.y, 1e-5) << f.at;
    }
    // A new target during a glide starts from the current position.
    p.startGlide(0.0f, 0.0f, 2500);
    clock.set(2500);
    p.startGlide(0.5f, 0.5f, 2500);
    clock.set(3000);
    p.update();
    EXPECT_NEAR(p.offsetX, 0.725f, 1e-5);
    EXPECT_NEAR(p.offsetY, 0.275f, 1e-5);
}

// A glide time of 0 moves nothing and divides by nothing.
TEST_F(PanningClock, NoGlideTimeMovesNothing) {
    ofxIniSettings settings;
    settings.parse("pan.transition=0\npan.scale=0\n");
    Panning p;
    p.init(settings, nullptr);
    EXPECT_EQ(p.scale, 0.0f);
    p.startGlide(1.0f, 1.0f, 1000);
    p.update();
    EXPECT_EQ(p.offsetX, 0.5f);
    EXPECT_EQ(p.offsetY, 0.5f);
}

void writeFrame(const std::string& path, int column, int row) {
    cv::Mat frame(30, 40, CV_8UC3, cv::Scalar(20, 20, 20));
    if (column >= 0)
        frame.at<cv::Vec3b>(row, column) = cv::Vec3b(200, 255, 90);
    ASSERT_TRUE(cv::imwrite(path, frame));
}

// Camera pictures from files: the listener glides to the brightest point when it has moved
// more than 0.05, and to the top left corner when the picture is all dark.
TEST_F(PanningClock, CameraBrightestPointStartsGlides) {
    std::string folder = makeTempFolder();
    const struct {
        int column, row; // the bright pixel; -1 for none
        bool glide;
        float targetX, targetY;
    } frames[] = {
        {30, 15, true, 0.75f, 0.5f},  // far from the middle
        {32, 16, false, 0.75f, 0.5f}, // moved by 0.05 and 0.033: no glide
        {33, 15, true, 0.825f, 0.5f}, // moved by 0.075
        {-1, -1, true, 0.0f, 0.0f},   // all equal: the first pixel
    };
    char name[64];
    for (size_t i = 0; i < std::size(frames); i++) {
        std::snprintf(name, sizeof name, "/frame_%02zu.png", i);
        writeFrame(folder + name, frames[i].column, frames[i].row);
    }
    ofxIniSettings settings;
    settings.parse("pan.camera=true\n");
    Panning p;
    p.grabber.setSequence(folder + "/frame_%02d.png");
    CaptureStdout();
    p.init(settings, nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
    ASSERT_TRUE(p.camera);
    int now = 1000;
    for (const auto& f : frames) {
        now += 100;
        clock.set(now);
        ASSERT_TRUE(p.grabber.waitForFrame(5000));
        int before = p.transitionStart;
        p.update();
        EXPECT_EQ(p.transitionStart, f.glide ? now : before) << now;
        EXPECT_NEAR(p.targetX, f.targetX, 1e-5) << now;
        EXPECT_NEAR(p.targetY, f.targetY, 1e-5) << now;
        ASSERT_EQ(p.image.getWidth(), 40);
        ASSERT_EQ(p.image.getHeight(), 30);
    }
    // Red first, as drawn.
    EXPECT_EQ(p.image.getColor(0, 0), ofColor(20, 20, 20));
    CaptureStdout();
    EXPECT_FALSE(p.grabber.waitForFrame(5000));
    p.grabber.close();
    GetCapturedStdout();
}

// No camera: a clear message, and the panning goes on without one.
TEST(Panning, MissingCameraIsReported) {
    ofxIniSettings settings;
    settings.parse("pan.camera=true\n");
    Panning p;
    p.grabber.setDeviceID(99);
    CaptureStdout();
    p.init(settings, nullptr);
    EXPECT_EQ(GetCapturedStdout(),
              "ofVideoGrabber: no camera at /dev/video99\nvideo grabber failed\n");
    EXPECT_FALSE(p.camera);
}
} // namespace
