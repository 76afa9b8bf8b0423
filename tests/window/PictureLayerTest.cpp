#include "app/testApp.h"
#include "engine/Melody.h"
#include "platform/AppLockGuard.h"
#include "platform/ofAppRunner.h"
#include "platform/ofClock.h"
#include "support/BackBuffer.h"
#include "support/ShapesWindow.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

// The frame's layer of the picture and the outlines, kept from frame to frame, after a melody
// is edited, after one is moved and after the window is resized: the frame drawn with the kept
// layer has the pixels of the same frame drawn with the layer drawn afresh, and differs from
// the frame before the change.
namespace {
// Program time standing still while one case draws its frames, so that the markers, the
// beat and the time line are the same in each; sleepers still sleep, in real time.
class StillClock : public ofClock {
public:
    explicit StillClock(uint64_t micros) : micros(micros) {}
    uint64_t elapsedMillis() override { return micros / 1000; }
    uint64_t elapsedMicros() override { return micros; }
    void sleepMillis(int ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 2)));
    }
    bool sleepUntilMicros(uint64_t, ofWakeSignal* wake) override {
        // A short nap: the clock is only installed for a few frames' drawing.
        if (wake)
            return wake->waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return false;
    }

private:
    uint64_t micros;
};

class LayerProbe : public testApp {
public:
    LayerProbe() : testApp("") {}

    void setup() override {
        testApp::setup();
        // Every outline shows and nothing steps or blinks between the frames compared.
        paused = true;
        for (Melody* m : analyzer.melodies) {
            m->paused = false;
            m->highlight = 0;
        }
    }

    // Each case at a drawing of its own, counted in drawings: under load the window may show
    // late and update more than once between two drawings.
    void draw() override {
        ++draws;
        if (draws == 3) {
            compare("edit", [this] {
                Melody* m = melodyWithNotes();
                if (m)
                    m->reduce();
            });
        } else if (draws == 4) {
            compare("move", [this] {
                Melody* m = melodyWithNotes();
                if (!m)
                    return;
                ofVec3f to = m->center + ofVec3f(25, 15);
                m->moveTo(to);
                // Drawn in its own colour, from the layer, not whitened over it.
                m->highlight = 0;
            });
        } else if (draws == 5) {
            resizeAsked = true;
            testApp::draw();
            before = std::make_unique<BackBuffer>();
            glutReshapeWindow(640, 480);
        } else if (resizeAsked && !resized && ofGetWidth() == 640 && ofGetHeight() == 480) {
            resized = true;
            compareAfter("resize", *before);
            glutLeaveMainLoop();
        } else {
            testApp::draw();
        }
    }

    void exit() override {
        testApp::exit();
        std::printf("%s", report.c_str());
    }

private:
    Melody* melodyWithNotes() {
        for (Melody* m : analyzer.melodies)
            if (m->notes.size() >= 4)
                return m;
        return nullptr;
    }

    // The frame before and after the change, both in one still moment.
    void compare(const char* name, const std::function<void()>& change) {
        StillClock still(ofGetElapsedTimeMicros());
        ofSetClock(&still);
        testApp::draw();
        BackBuffer previous;
        {
            AppLockGuard guard(&appLock);
            change();
        }
        compareFrames(name, previous);
        ofSetClock(nullptr);
    }

    void compareAfter(const char* name, const BackBuffer& previous) {
        StillClock still(ofGetElapsedTimeMicros());
        ofSetClock(&still);
        compareFrames(name, previous);
        ofSetClock(nullptr);
    }

    // Draws the frame with the layer kept, then with the layer drawn afresh.
    void compareFrames(const char* name, const BackBuffer& previous) {
        testApp::draw();
        BackBuffer kept;
        pictureLayer.forget();
        testApp::draw();
        BackBuffer fresh;
        bool sameSize =
            previous.getWidth() == fresh.getWidth() && previous.getHeight() == fresh.getHeight();
        int changed = sameSize ? fresh.countDifferences(previous) : fresh.getWidth();
        char line[160];
        std::snprintf(line, sizeof line, "case %s: stale=%d changed=%d\n", name,
                      kept.countDifferences(fresh), changed);
        report += line;
    }

    int draws = 0;
    bool resizeAsked = false, resized = false;
    std::unique_ptr<BackBuffer> before;
    std::string report;
};

TEST(PictureLayer, ShowsTheNewStateAfterAnEditAMoveAndAResize) {
    // No frame limit: the probe ends the loop after its last case, however late the window shows.
    ChildResult r = runOverShapes([] { return new LayerProbe; }, 800, 600, 0);
    ASSERT_TRUE(r.exited) << r.output;
    for (const char* name : {"edit", "move", "resize"}) {
        std::string label = std::string("case ") + name + ": ";
        size_t at = r.output.find(label);
        ASSERT_NE(at, std::string::npos) << name << " not drawn\n" << r.output;
        int stale = -1, changed = -1;
        std::sscanf(r.output.c_str() + at + label.size(), "stale=%d changed=%d", &stale, &changed);
        EXPECT_EQ(stale, 0) << name << ": pixels of the kept layer differ from a fresh one";
        // A change the frame does not show would pass whatever the layer kept.
        EXPECT_GT(changed, 0) << name << ": the change does not show";
    }
}
} // namespace
