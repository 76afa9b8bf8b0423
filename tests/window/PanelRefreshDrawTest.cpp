#include "app/testApp.h"
#include "platform/ofxUIPanelList.h"
#include "support/BackBuffer.h"
#include "support/ShapesWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The running program's melody panel in a real window: a key that changes the current melody
// shows on the panel's toggles in the frame after it, read back as pixels. The toggles get
// opaque colours, red when on and green when off.
namespace {
const ofColor red(255, 0, 0), green(0, 255, 0);

struct KeyToggle {
    int key;
    ofxUILabelToggle* Gui::*toggle;
};
const KeyToggle keyToggles[] = {{'u', &Gui::muteToggle}, {'b', &Gui::reverseToggle}};

class RefreshProbe : public testApp {
public:
    RefreshProbe() : testApp("") {}

    void setup() override {
        testApp::setup();
        gui.toggleVisible();
    }

    // Frame 2 reads the toggles off and presses the keys; frame 3 reads them on.
    void draw() override {
        testApp::draw();
        if (++frame < 2 || frame > 3)
            return;
        for (const KeyToggle& k : keyToggles) {
            (gui.*k.toggle)->setColorFill(red);
            (gui.*k.toggle)->setColorBack(green);
        }
        ofxUIPanelList::draw();
        BackBuffer pixels;
        for (const KeyToggle& k : keyToggles) {
            const ofRectangle& r = (gui.*k.toggle)->getRect();
            ofColor seen =
                pixels.at(static_cast<int>(r.x + r.width) - 3, static_cast<int>(r.y) + 1);
            const ofColor& want = frame == 2 ? green : red;
            if (seen != want)
                std::printf("FAILED key %c frame %d: toggle shows %s\n", k.key, frame,
                            describe(seen).c_str());
        }
        if (frame == 2)
            for (const KeyToggle& k : keyToggles)
                keyPressed(k.key);
        else
            std::printf("frames checked\n");
    }

    int frame = 0;
};

TEST(PanelRefreshDraw, KeyChangeShowsOnTheTogglesNextFrame) {
    ChildResult r = runOverShapes([] { return new RefreshProbe; }, 1024, 768, 4);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_NE(r.output.find("frames checked\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
