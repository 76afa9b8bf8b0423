#include "engine/Controller.h"
#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "gui/TabMenu.h"
#include "platform/ofAppRunner.h"
#include "platform/ofGraphics.h"
#include "platform/ofKeys.h"
#include "support/BackBuffer.h"
#include "support/ChildProcess.h"
#include "support/DrawingCaseApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The list overlay drawn in the top right corner of a 400 x 200 window, each case on a cleared
// frame, checked against the back buffer before the swap. Rows are 15 pixels apart; the box
// starts 200 pixels from the right edge, each row's volume bar 2 pixels into it and its text 12.
// All cases run in one window, in a child process: one loop per process.
namespace {
const ofColor black(0), white(255), orange(0xff, 0xdd, 0xaa), darkGreen(0, 0x77, 0),
    darkRed(0xaa, 0, 0), darkBlue(0, 0, 0x33), grey(0x77, 0x77, 0x77);
constexpr int windowWidth = 400, left = 200, barX = left + 5;

std::vector<std::string> failures;

struct MelodySpec {
    int id;
    bool playing, marked;
    int hits;
    int volume;
};

// Melodies as given, the first selected, the solo melody by its id (0: none), shown in the
// overlay after tabs presses of Tab.
struct Scene {
    Scene(const std::vector<MelodySpec>& specs, int soloId, int tabs) {
        for (const MelodySpec& s : specs) {
            owned.push_back(std::make_unique<Melody>(s.id));
            Melody* m = owned.back().get();
            m->paused = !s.playing;
            m->marked = s.marked;
            m->veloOffset = s.volume;
            if (s.hits > 0) {
                m->drumState = new DrumInfo;
                m->drumState->hits = s.hits;
            }
            if (s.id == soloId)
                controller.solo = m;
            melodies.push_back(m);
        }
        controller.melodies = &melodies;
        controller.current = melodies.begin();
        menu.controller = &controller;
        for (int i = 0; i < tabs; ++i)
            menu.control(OF_KEY_TAB);
    }

    void draw() {
        menu.copy();
        menu.draw(windowWidth, 200);
    }

    std::vector<std::unique_ptr<Melody>> owned;
    std::list<Melody*> melodies;
    Controller controller;
    TabMenu menu;
};

// Whether the text of row r (from 1) shows pixels of the colour.
std::vector<std::string> rowText(const BackBuffer& frame, int r, ofColor colour) {
    for (int y = 15 * r - 11; y <= 15 * r + 1; ++y)
        for (int x = left + 12; x < windowWidth; ++x)
            if (frame.at(x, y) == colour)
                return {};
    return {"row " + std::to_string(r) + " shows no text in " + describe(colour)};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Melody 8 is paused and not marked, so not listed; 3 is selected, 12 plays solo, 5 is marked
// and paused, so grey and without a bar.
std::vector<std::string> drawPlaying() {
    Scene scene({{3, true, false, 0, 127},
                 {5, false, true, 0, 0},
                 {8, false, false, 0, 0},
                 {12, true, false, 0, -127}},
                12, 1);
    scene.draw();
    BackBuffer frame;
    std::vector<std::string> wrong = frame.mismatches({{395, 46, white},
                                                       {395, 49, black},
                                                       {left - 2, 10, black},
                                                       {barX, 1, darkGreen},
                                                       {barX, 14, darkGreen},
                                                       {barX, 25, white},
                                                       {barX, 40, white}},
                                                      0);
    append(wrong, rowText(frame, 1, darkGreen));
    append(wrong, rowText(frame, 2, grey));
    append(wrong, rowText(frame, 3, darkRed));
    return wrong;
}

// A volume set far past the slider's end still gives a bar no higher than its row.
std::vector<std::string> drawLoud() {
    Scene scene({{4, true, false, 0, -127}, {6, true, false, 0, INT_MAX}}, 0, 1);
    scene.draw();
    BackBuffer frame;
    std::vector<std::string> wrong =
        frame.mismatches({{barX, 12, white}, {barX, 16, darkBlue}, {barX, 29, darkBlue}}, 0);
    append(wrong, rowText(frame, 2, darkBlue));
    return wrong;
}

std::vector<std::string> drawNoDrummers() {
    Scene scene({{3, true, false, 0, 0}}, 0, 2);
    scene.draw();
    BackBuffer frame;
    std::vector<std::string> wrong =
        frame.mismatches({{left + 1, 1, orange}, {395, 16, orange}, {395, 19, black}}, 0);
    append(wrong, rowText(frame, 1, black));
    return wrong;
}

std::vector<std::string> drawDrummers() {
    Scene scene({{3, true, false, 0, 0}, {7, false, false, 4, 127}}, 0, 2);
    scene.draw();
    BackBuffer frame;
    // The drum list has no volume bars.
    std::vector<std::string> wrong =
        frame.mismatches({{395, 16, orange}, {395, 19, black}, {barX, 10, orange}}, 0);
    append(wrong, rowText(frame, 1, grey));
    return wrong;
}

std::vector<std::string> drawHidden() {
    Scene scene({{3, true, false, 0, 0}}, 0, 3);
    scene.draw();
    ofRectangle drawn = BackBuffer().changedArea(black);
    if (drawn.width == 0)
        return {};
    return {"drew at " + std::to_string(drawn.x) + "," + std::to_string(drawn.y)};
}

struct OverlayCase {
    const char* name;
    std::function<std::vector<std::string>()> draw;
};

const std::vector<OverlayCase>& overlayCases() {
    static const std::vector<OverlayCase> cases = {
        {"playing or marked melodies, rows coloured by their part", drawPlaying},
        {"a volume bar stays within its row", drawLoud},
        {"no drumming melody", drawNoDrummers},
        {"drumming melodies", drawDrummers},
        {"hidden after three presses of Tab", drawHidden},
    };
    return cases;
}

class OverlayApp : public DrawingCaseApp {
public:
    OverlayApp() : DrawingCaseApp(::failures) {}

    void draw() override {
        startCases();
        for (const OverlayCase& c : overlayCases()) {
            beginCase();
            endCase(c.name, c.draw());
        }
    }
};

TEST(ListOverlay, ShowsTheListedMelodiesInTheirColours) {
    ChildResult r = runInChild([] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, windowWidth, 200, OF_WINDOW);
        ofRunApp(new OverlayApp);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: 5\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
