/*
 * Builds one panel of known widgets in a 640x480 window, draws the panels through
 * ofxUIPanelList::draw and checks fixed pixels and caption ink against the colours each widget's
 * state should give. The widgets are a label, one toggle on and one off, a hidden button, a slider
 * at 25 of 100 and a two-choice radio with "Up" active, beside a second, hidden canvas. The case
 * reports through startCases, beginCase and endCase, and the test passes when the child exits with
 * status 0, reports one case run and prints no "FAILED".
 */
#include "platform/ofAppRunner.h"
#include "platform/ofxUICanvas.h"
#include "platform/ofxUIPanelList.h"
#include "support/BackBuffer.h"
#include "support/ChildProcess.h"
#include "support/DrawingCaseApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Panels drawn into a window as the window draws them, read back as pixels. The widgets get
// opaque colours so that each part of them shows one known colour: the fill red, the back
// green, the panel blue.
namespace {
const ofColor black(0), red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

std::vector<std::string> failures;

// Colours the widget and hands back the same typed pointer, so it can wrap an add call and still
// give a label, toggle or slider.
template <class W> W* coloured(W* widget) {
    widget->setColorFill(red);
    widget->setColorBack(green);
    return widget;
}

// A point in the widget's top row, right part: clear of its caption.
PixelProbe topRight(const ofxUIWidget* w, ofColor want) {
    const ofRectangle& r = w->getRect();
    // For a rectangle at x 10, width 100, y 40 the point is (107, 41).
    return {static_cast<int>(r.x + r.width) - 3, static_cast<int>(r.y) + 1, want};
}

// Pixels in the rectangle that differ from the colour.
int otherPixels(const BackBuffer& pixels, const ofRectangle& r, const ofColor& c) {
    // A count of zero means the rectangle holds nothing but that colour, so no caption ink was
    // drawn there.
    int n = 0;
    for (int y = static_cast<int>(r.y); y < r.y + r.height; ++y)
        for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x)
            n += pixels.at(x, y) != c;
    return n;
}

class PanelApp : public DrawingCaseApp {
public:
    PanelApp() : DrawingCaseApp(::failures) {}

    void draw() override {
        startCases();
        beginCase();
        // The canvases are locals of this call, so drawing and reading back both happen before
        // they go out of scope.
        ofxUICanvas panel(10, 10, 200, 600);
        panel.setColorBack(blue);
        ofxUICanvas hidden(300, 10, 100, 100);
        hidden.setColorBack(blue);
        // Its area covers the probe at (350, 60), which must stay black because a hidden canvas
        // draws nothing.
        hidden.setVisible(false);
        ofxUILabel* label = coloured(panel.addLabel("MELODY 12", ofxUIFontSize::small));
        ofxUILabelToggle* on = coloured(panel.addLabelToggle("PLAY", true));
        ofxUILabelToggle* off = coloured(panel.addLabelToggle("MUTE (u)", false));
        ofxUILabelButton* gone = coloured(panel.addLabelButton("RESTORE (Y)", false));
        // Hidden, its top-right probe must show blue, the panel's back, and none of the button's
        // colours.
        gone->setVisible(false);
        ofxUIMinimalSlider* slider =
            coloured(panel.addMinimalSlider("", 0, 100, 25, 160, ofxUIFontSize::small));
        ofxUIRadio* radio =
            coloured(panel.addRadio("CHORD", {"None", "Up"}, ofxUIFontSize::medium));
        // With "Up" active, the "None" toggle must show its green back and "Up" its red fill.
        radio->activateToggle("Up");
        // Colouring the radio does not colour its toggles, so each one is coloured on its own.
        for (ofxUIToggle* t : radio->getToggles())
            coloured(t);
        // The panel is fitted before drawing, so the corner probes below test the fitted
        // rectangle: blue just inside, black one pixel past the right and bottom edges.
        panel.autoSizeToFitWidgets();

        ofxUIPanelList::draw();
        BackBuffer pixels;
        const ofRectangle& s = slider->getRect();
        const ofRectangle& none = radio->getToggles()[0]->getRect();
        const ofRectangle& up = radio->getToggles()[1]->getRect();
        const ofRectangle& p = panel.getRect();
        // The slider at 25 of 0 to 100 fills its first quarter, so a point at 20% of its width
        // reads red and one at 30% green.
        std::vector<PixelProbe> probes = {
            topRight(on, red),
            topRight(off, green),
            topRight(gone, blue),
            {static_cast<int>(s.x + s.width * 0.2f), static_cast<int>(s.y) + 1, red},
            {static_cast<int>(s.x + s.width * 0.3f), static_cast<int>(s.y) + 1, green},
            {static_cast<int>(none.x) + 3, static_cast<int>(none.y) + 4, green},
            {static_cast<int>(up.x) + 3, static_cast<int>(up.y) + 4, red},
            {static_cast<int>(p.x) + 1, static_cast<int>(p.y) + 1, blue},
            {static_cast<int>(p.x + p.width) - 1, static_cast<int>(p.y + p.height) - 1, blue},
            {static_cast<int>(p.x + p.width) + 1, static_cast<int>(p.y) + 1, black},
            {static_cast<int>(p.x) + 1, static_cast<int>(p.y + p.height) + 1, black},
            {350, 60, black},
        };
        std::vector<std::string> mismatches = pixels.mismatches(probes, 8);
        // Captions: the label in the fill colour, the toggles' in black on red and white on
        // green.
        if (otherPixels(pixels, label->getRect(), blue) == 0)
            mismatches.push_back("label caption not drawn");
        // The caption of the toggle that is on is black on its red fill, so some pixel other than
        // red must appear.
        if (otherPixels(pixels, on->getRect(), red) == 0)
            mismatches.push_back("caption of the toggle that is on not drawn");
        if (otherPixels(pixels, off->getRect(), green) == 0)
            mismatches.push_back("caption of the toggle that is off not drawn");
        endCase("panel", mismatches);
    }
};

TEST(PanelDraw, WidgetsShowTheirStateHiddenOnesNothing) {
    ChildResult r = runInChild([] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
        ofRunApp(new PanelApp);
    });
    ASSERT_TRUE(r.exited) << r.output;
    // A status other than 0 fails even when the output looks right.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: 1\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
