#include "app/testApp.h"
#include "platform/ofAppRunner.h"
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

    // Frames are counted by their updates: the window system may merge redraws or add some
    // for an expose. The first drawing after update 2 reads the toggles off; the next update
    // presses the keys after its own work, as a key between two frames would come; the first
    // drawing after the update that follows reads them on.
    void update() override {
        testApp::update();
        ++updates;
        if (checked == 1 && pressedAt == 0) {
            for (const KeyToggle& k : keyToggles)
                keyPressed(k.key);
            pressedAt = updates;
        }
    }

    void draw() override {
        testApp::draw();
        if (checked == 0 && updates >= 2)
            check(green);
        else if (checked == 1 && pressedAt != 0 && updates > pressedAt) {
            check(red);
            std::printf("frames checked\n");
            ofExit(0);
        }
    }

private:
    void check(const ofColor& want) {
        ++checked;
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
            if (seen != want)
                std::printf("FAILED key %c check %d: toggle shows %s\n", k.key, checked,
                            describe(seen).c_str());
        }
    }

    int updates = 0, pressedAt = 0, checked = 0;
};

TEST(PanelRefreshDraw, KeyChangeShowsOnTheTogglesNextFrame) {
    ChildResult r = runOverShapes([] { return new RefreshProbe; }, 1024, 768, 100);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_NE(r.output.find("frames checked\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
