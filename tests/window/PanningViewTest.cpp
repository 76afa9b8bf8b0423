/*
 * Runs four drawing cases, each building a fresh Panning from a ViewCase, drawing it into an 80x60
 * rectangle with a one-row red-green picture and checking probe pixels, edge lines and the
 * rectangle the draw leaves behind. The test expects all four cases to run in a 320x240 window.
 */
#include "engine/Panning.h"
#include "platform/ofAppRunner.h"
#include "platform/ofGraphics.h"
#include "support/BackBuffer.h"
#include "support/DrawingCaseApp.h"
#include "support/WindowCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The panning view drawn into (0, 0, 80, 60) of a window, read back as pixels.
namespace {
const ofColor black(0), white(255), red(255, 0, 0), green(0, 255, 0);

std::vector<std::string> failures;

struct ViewCase {
    const char* name;
    bool enabled, camera;
    float scale, x, y;
    std::vector<PixelProbe> probes;
    // The rectangle the view must hold after drawing: in the marked case 40 by 30, half of 80 by
    // 60, centred on 0.75 * 80 = 60 and 0.5 * 60 = 30.
    ofRectangle after;
    // A point of each side of the marked part, on either of the two pixels a line may take.
    std::vector<std::pair<PixelProbe, PixelProbe>> lines;
};

const std::vector<ViewCase>& viewCases() {
    // In the mirrored camera case the listener at 0.75 lands at (1 - 0.75) * 80 = 20, where the
    // red dot is probed.
    static const std::vector<ViewCase> cases = {
        {"off: nothing",
         false,
         false,
         2,
         0.5f,
         0.5f,
         {{40, 30, black}, {10, 50, black}},
         {0, 0, 80, 60},
         {}},
        {"picture, part marked around the listener",
         true,
         false,
         2,
         0.75f,
         0.5f,
         {{10, 50, red}, {70, 50, green}, {60, 30, green}, {5, 30, red}},
         {40, 15, 40, 30},
         {{{39, 30, white}, {40, 30, white}}, {{60, 14, white}, {60, 15, white}}}},
        {"scale 0: picture only",
         true,
         false,
         0,
         0.5f,
         0.5f,
         {{10, 30, red}, {70, 30, green}},
         {0, 0, 80, 60},
         {}},
        {"camera mirrored, red dot at the listener",
         true,
         true,
         2,
         0.75f,
         0.5f,
         {{10, 50, green}, {70, 50, red}, {20, 30, red}, {5, 30, green}},
         {0, 0, 80, 60},
         {}},
    };
    return cases;
}

class PanningViewApp : public DrawingCaseApp {
public:
    PanningViewApp() : DrawingCaseApp(::failures) {
        // Red on the left, green on the right.
        const unsigned char halves[] = {255, 0, 0, 0, 255, 0};
        // Two pixels, stretched over the 80-pixel view, give a red left half and a green right
        // half.
        picture.setFromPixels(halves, 2, 1);
    }

    void draw() override {
        startCases();
        for (const ViewCase& c : viewCases()) {
            beginCase();
            Panning panning;
            panning.enabled = c.enabled;
            panning.camera = c.camera;
            panning.scale = c.scale;
            panning.offsetX = c.x;
            panning.offsetY = c.y;
            // The image gets the same two pixels, so each case shows one red-green picture
            // whichever source it draws from.
            panning.image.setFromPixels(picture.getPixels(), 2, 1);
            // Passed so that draw can change it, and compared against the case's after rectangle
            // once drawing is done.
            ofRectangle view(0, 0, 80, 60);
            panning.draw(view, picture);
            BackBuffer pixels;
            std::vector<std::string> mismatches = pixels.mismatches(c.probes, 24);
            // A side counts as drawn when at least one of its two pixels is white, since the line
            // may fall on either one.
            for (const auto& [one, other] : c.lines)
                if (pixels.mismatches({one}, 24).size() + pixels.mismatches({other}, 24).size() > 1)
                    mismatches.push_back("no line at " + std::to_string(one.x) + "," +
                                         std::to_string(one.y));
            if (view.x != c.after.x || view.y != c.after.y || view.width != c.after.width ||
                view.height != c.after.height)
                mismatches.push_back("rectangle " + std::to_string(view.x) + "," +
                                     std::to_string(view.y) + " " + std::to_string(view.width) +
                                     "x" + std::to_string(view.height));
            endCase(c.name, mismatches);
        }
    }

private:
    ofImage picture;
};

TEST(PanningView, PictureCameraAndMarkedPart) {
    expectWindowCases([] { return new PanningViewApp; }, 320, 240, 4);
}
} // namespace
