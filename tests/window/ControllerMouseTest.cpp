/*
 * Checks how the controller turns window mouse positions into melody choices: nearest-melody
 * lookup, the 'n' key, double clicks with and without a solo melody, and single clicks that move
 * the selected melody's play position. `runCases` builds four melodies, gives the controller the
 * app's picture and the melody list, then runs the three groups in a fixed order. Each group reads
 * and changes the one controller held by the app, so later groups depend on what earlier ones
 * left: the current melody, the solo melody and melody 0's paused state. Each group reports its
 * cases to `countCases`, and the test expects 15 in all.
 */
#include "engine/Controller.h"
#include "support/MouseCaseApp.h"

#include <gtest/gtest.h>

#include <string>

// The mouse reaches the collection in window coordinates, which the controller scales to the
// picture by the window's size: that needs a real window.
namespace {
// Melodies 1 and 2 share their centre.
class ControllerMouseApp : public MouseCaseApp {
public:
    using MouseCaseApp::MouseCaseApp;

private:
    void runCases() override {
        // Ids follow the order given, so melody 3 sits at (700, 300) and melodies 1 and 2 both sit
        // at (300, 100).
        addMelodies({{100, 100}, {300, 100}, {300, 100}, {700, 300}});
        // The picture has to be set before any mouse call, because the controller scales window
        // points to the picture through it.
        controller.setImage(&app.image, &app);
        controller.melodies = &melodies;
        nearestCases();
        keyAndDoubleClickCases();
        clickCases();
    }

    // A position refers to a melody pointer, hence the double dereference.
    int idOf(Controller::Position p) { return (*p)->id; }
    void select(int id) { controller.setCurrentMelody(id); }
    void mouseAt(int x, int y) {
        app.mouseX = x;
        app.mouseY = y;
    }

    void nearestCases() {
        const struct {
            int x, y, id;
        } cases[] = {{50, 50, 0},   {0, 0, 0},     {150, 50, 1}, {120, 60, 1},
                     {349, 149, 3}, {400, 200, 3}, {99, 80, 0},  {101, 80, 1}};
        for (const auto& c : cases) {
            mouseAt(c.x, c.y);
            expectEqual(idOf(controller.nearestMelody()), c.id,
                        "nearest to " + std::to_string(c.x) + "," + std::to_string(c.y));
            // Eight cases here, three in the key and double-click group and four click cases make
            // up the 15 the test expects.
            countCases();
        }
    }

    void keyAndDoubleClickCases() {
        select(0);
        mouseAt(349, 149);
        controller.control('n');
        expectEqual((*controller.current)->id, 3, "n selects the nearest");
        // Besides selecting, 'n' is expected to set the chosen melody's highlight to 10.
        expectEqual((*controller.current)->highlight, 10, "n highlights");

        select(3);
        mouseAt(150, 50);
        controller.mouseDbl(150, 50, 0);
        expectEqual((*controller.current)->id, 1, "double click selects the nearest");

        // In solo mode a double click takes only a playing melody.
        controller.solo = melodies.back();
        mouseAt(50, 50);
        controller.mouseDbl(50, 50, 0);
        // Melody 0 starts paused, so with a solo melody set, the double click leaves melody 1
        // selected.
        expectEqual((*controller.current)->id, 1, "a paused melody is refused");
        melodies.front()->paused = false;
        controller.mouseDbl(50, 50, 0);
        expectEqual((*controller.current)->id, 0, "a playing melody is taken");
        expectEqual(controller.solo->id, 0, "and becomes the solo melody");
        // Clearing solo here keeps it from affecting the click cases that follow.
        controller.solo = nullptr;
        countCases(3);
    }

    // A click moves the selected melody's play position to its note nearest the point.
    void clickCases() {
        select(0);
        Melody* m = melodies.front();
        const struct {
            int x, y, noteIndex;
        } cases[] = {{46, 50, 0}, {54, 50, 1}, {50, 58, 2}, {300, 200, 2}};
        for (const auto& c : cases) {
            (*m->current)->counter = 3;
            // The note is captured before the click, since the click moves `m->current` to another
            // note.
            Note* before = *m->current;
            controller.mouse(c.x, c.y, 0);
            expectEqual(m->getCurrentIdx(), c.noteIndex, "click at " + std::to_string(c.x));
            expectEqual(before->counter, 0, "the sounding note is cut");
            countCases();
        }
    }

    // The one controller shared by every case group.
    Controller controller;
};

TEST(ControllerMouse, WindowPointsScaleToThePicture) {
    // 15 is the total of the counts the three groups report.
    expectMouseCases([](const std::string& picture) { return new ControllerMouseApp(picture); },
                     15);
}
} // namespace
