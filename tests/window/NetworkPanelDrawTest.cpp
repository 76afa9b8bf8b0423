#include "app/testApp.h"
#include "platform/ofxUIPanelList.h"
#include "platform/ofxUIRadio.h"
#include "support/BackBuffer.h"
#include "support/ShapesWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The running program's network panel in a real window, opened by its key with peers known:
// its list of senders shows one row per peer, read back as pixels. The rows' boxes get an
// opaque green, the panel blue.
namespace {
const ofColor green(0, 255, 0), blue(0, 0, 255);

class NetworkProbe : public testApp {
public:
    explicit NetworkProbe(int peers) : testApp(""), peers(peers) {}

    void setup() override {
        testApp::setup();
        // The first a control node, without which the panel does not open.
        for (int i = 0; i < peers; ++i)
            replicator.updateSenders("127.0.0.1:" + std::to_string(9 + i), true, i == 0);
        keyPressed('W');
    }

    void draw() override {
        testApp::draw();
        if (!gui.networkCanvas) {
            std::printf("FAILED no network panel\n");
            return;
        }
        gui.networkCanvas->setColorBack(blue);
        const auto* senders =
            static_cast<const ofxUIRadio*>(gui.networkCanvas->getWidgets().back());
        for (ofxUIToggle* t : senders->getToggles())
            t->setColorBack(green);
        ofxUIPanelList::draw();
        BackBuffer pixels;
        // The green runs down a column through the boxes, over the whole panel.
        const ofRectangle& p = gui.networkCanvas->getRect();
        int x = static_cast<int>(senders->getRect().x) + 3, rows = 0;
        bool inRow = false;
        for (int y = static_cast<int>(p.y); y < p.y + p.height; ++y) {
            bool isGreen = pixels.at(x, y) == green;
            rows += isGreen && !inRow;
            inRow = isGreen;
        }
        std::printf("rows=%d\n", rows);
    }

    int peers;
};

TEST(NetworkPanelDraw, OneRowPerPeer) {
    for (int peers : {1, 3}) {
        ChildResult r = runOverShapes([&] { return new NetworkProbe(peers); }, 800, 600, 1);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("rows=" + std::to_string(peers) + "\n"), std::string::npos)
            << peers << " peers\n"
            << r.output;
    }
}
} // namespace
