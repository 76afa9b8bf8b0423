#include "gui/Gui.h"
#include "platform/ofAppRunner.h"
#include "platform/ofxUIPanelList.h"
#include "support/BackBuffer.h"
#include "support/ChildProcess.h"
#include "support/DrawingCaseApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// A file picker drawn into a window and read back as pixels: a name with a line break stays on
// its own row, and "CANCEL" shows pressed with its caption in the middle.
namespace {
const ofColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

std::vector<std::string> failures;

// The columns of the rectangle that hold a pixel other than the colour: first and last, or
// -1 and -1 when there is none.
std::pair<int, int> inkColumns(const BackBuffer& pixels, const ofRectangle& r, const ofColor& c) {
    std::pair<int, int> ink{-1, -1};
    for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x)
        for (int y = static_cast<int>(r.y); y < r.y + r.height; ++y)
            if (pixels.at(x, y) != c) {
                if (ink.first < 0)
                    ink.first = x;
                ink.second = x;
            }
    return ink;
}

class PickerApp : public DrawingCaseApp {
public:
    explicit PickerApp(std::string folder) : DrawingCaseApp(::failures), folder(folder) {}

    void draw() override {
        startCases();
        beginCase();
        ofxUICanvas panel(10, 10, 300, 400);
        panel.setColorBack(blue);
        Gui gui;
        ofxUIRadio* files = gui.addFilesRadio(&panel, folder, "IMAGES", "jpg", "");
        std::vector<std::string> mismatches;
        if (!files || files->getToggles().size() != 2) {
            endCase("picker", {"no list of two files"});
            return;
        }
        panel.setVisible(true);
        for (ofxUIToggle* t : files->getToggles()) {
            t->setColorFill(red);
            t->setColorBack(green);
        }
        ofxUIWidget* cancel = panel.getWidgets().back();
        cancel->setColorFill(red);
        cancel->setColorBack(green);

        ofxUIPanelList::draw();
        BackBuffer pixels;
        // Right of the short second name, its row shows only the panel.
        const ofRectangle& second = files->getToggles()[1]->getRect();
        ofRectangle rightOfSecond(second.x + second.width + 2, second.y, 200, second.height);
        if (inkColumns(pixels, rightOfSecond, blue).first >= 0)
            mismatches.push_back("text drawn right of the second name");
        if (inkColumns(pixels, files->getToggles()[0]->getRect(), blue).second <
            second.x + second.width + 2)
            mismatches.push_back("first name not drawn on its row in full");
        // Pressed: the fill colour, the caption about as far from both ends.
        const ofRectangle& c = cancel->getRect();
        std::vector<std::string> probes =
            pixels.mismatches({{static_cast<int>(c.x) + 1, static_cast<int>(c.y) + 1, red}}, 8);
        mismatches.insert(mismatches.end(), probes.begin(), probes.end());
        std::pair<int, int> caption = inkColumns(pixels, c, red);
        int left = caption.first - static_cast<int>(c.x);
        int right = static_cast<int>(c.x + c.width) - 1 - caption.second;
        if (caption.first < 0 || std::abs(left - right) > 3)
            mismatches.push_back("caption not centred: " + std::to_string(left) + " px left, " +
                                 std::to_string(right) + " px right");
        endCase("picker", mismatches);
    }

private:
    std::string folder;
};

TEST(PickerDraw, LineBreakInANameStaysOnItsRowCancelCentred) {
    std::string folder = makeTempFolder();
    std::ofstream(folder + "/a\nbbbbbbbbbbbbbbbb.jpg") << "x";
    std::ofstream(folder + "/z.jpg") << "x";
    ChildResult r = runInChild([&] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
        ofRunApp(new PickerApp(folder));
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: 1\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
