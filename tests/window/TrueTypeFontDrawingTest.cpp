#include "platform/ofAppRunner.h"
#include "platform/ofGraphics.h"
#include "platform/ofTrueTypeFont.h"
#include "support/BackBuffer.h"
#include "support/ChildProcess.h"
#include "support/DrawingCaseApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Strings drawn with a TrueType font, each on a cleared frame, checked against the back buffer
// before the swap and against the font's own measures. All cases run in one window, in a child
// process: one loop per process.
namespace {
const ofColor black(0), red(255, 0, 0), green(0, 255, 0);

struct FontCase {
    const char* name;
    std::function<std::vector<std::string>()> draw; // draws, and gives what went wrong
};

std::vector<std::string> failures;

const ofTrueTypeFont& font() {
    static ofTrueTypeFont loaded = [] {
        ofTrueTypeFont f;
        f.loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40);
        return f;
    }();
    return loaded;
}

std::string describe(const ofRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The drawn pixels lie in the box the font measures, to within a pixel, and reach its top and
// bottom; across, the box also holds the advance beside the ink.
std::vector<std::string> inkWithin(const ofRectangle& box) {
    ofRectangle ink = BackBuffer().changedArea(black);
    bool fits = ink.width > 0 && ink.x >= box.x - 1 && ink.x + ink.width <= box.x + box.width + 1 &&
                std::abs(ink.y - box.y) <= 1 &&
                std::abs(ink.y + ink.height - box.y - box.height) <= 1;
    if (fits)
        return {};
    return {"drawn " + describe(ink) + ", measured " + describe(box)};
}

// A pixel on the left stem of an H whose ink starts at x, halfway down its height.
PixelProbe stem(const ofRectangle& ink, ofColor want) {
    return {static_cast<int>(ink.x) + 2, static_cast<int>(ink.y + ink.height / 2), want};
}

std::vector<std::string> drawInBox() {
    ofSetColor(red);
    font().drawString("H", 40, 100);
    // The stem is covered whole, so it shows the colour itself.
    BackBuffer h;
    std::vector<std::string> wrong = h.mismatches({stem(h.changedArea(black), red)}, 0);
    font().drawString("g", 40 + font().stringWidth("H"), 100);
    std::vector<std::string> both = inkWithin(font().getStringBoundingBox("Hg", 40, 100));
    wrong.insert(wrong.end(), both.begin(), both.end());
    return wrong;
}

std::vector<std::string> drawAfterBlanks() {
    font().drawString("  H", 40, 100);
    float blanks = font().stringWidth("  ");
    return inkWithin(font().getStringBoundingBox("H", 40 + blanks, 100));
}

// Blending is switched on for the glyphs only: a colour of half alpha shows half over black,
// and a rectangle drawn after them, with blending off, covers what it draws.
std::vector<std::string> drawTranslucent() {
    ofSetColor(255, 255, 255, 128);
    font().drawString("H", 40, 100);
    std::vector<std::string> wrong;
    if (glIsEnabled(GL_BLEND))
        wrong.push_back("blending left on");
    PixelProbe halfStem = stem(BackBuffer().changedArea(black), ofColor(128));
    ofSetColor(green);
    ofRect(200, 40, 20, 20);
    std::vector<std::string> pixels = BackBuffer().mismatches({halfStem, {210, 50, green}}, 2);
    wrong.insert(wrong.end(), pixels.begin(), pixels.end());
    return wrong;
}

std::vector<std::string> drawWithNoFont() {
    ofTrueTypeFont empty;
    empty.loadFont("/nonexistent/font.ttf", 40);
    empty.drawString("Hg", 40, 100);
    ofRectangle ink = BackBuffer().changedArea(black);
    if (ink.width == 0)
        return {};
    return {"drew " + describe(ink)};
}

const std::vector<FontCase>& fontCases() {
    static const std::vector<FontCase> cases = {
        {"the ink lies in the measured box, in the colour", drawInBox},
        {"blanks move the text on by their advance", drawAfterBlanks},
        {"translucent colour, blending restored", drawTranslucent},
        {"a font that did not load draws nothing", drawWithNoFont},
    };
    return cases;
}

class FontApp : public DrawingCaseApp {
public:
    FontApp() : DrawingCaseApp(::failures) {}

    void draw() override {
        startCases();
        for (const FontCase& c : fontCases()) {
            beginCase();
            endCase(c.name, c.draw());
        }
    }
};

TEST(TrueTypeFontDrawing, StringsDrawWhereTheFontMeasuresThem) {
    ChildResult r = runInChild([] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, 320, 200, OF_WINDOW);
        ofRunApp(new FontApp);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: 4\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
