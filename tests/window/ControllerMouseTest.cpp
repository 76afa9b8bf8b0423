#include "app/testApp.h"
#include "engine/Controller.h"
#include "engine/Melody.h"
#include "platform/ofAppRunner.h"
#include "support/ChildProcess.h"
#include "support/PictureFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The mouse reaches the collection in window coordinates, which the controller scales to the
// picture by the window's size: that needs a real window. All cases run in one window, in a
// child process: one loop per process.
namespace {
std::vector<std::string> failures;

void expectEqual(int got, int want, const std::string& what) {
    if (got != want)
        failures.push_back(what + ": " + std::to_string(got) + ", not " + std::to_string(want));
}

// Melodies on an 800 x 400 picture shown in a 400 x 200 window: every picture point is twice
// its window point. Melodies 1 and 2 share their centre.
class MouseApp : public ofBaseApp {
public:
    explicit MouseApp(std::string picture) : picturePath(std::move(picture)) {}

    void draw() override {
        // The window may be drawn again (an expose) before the frame limit ends the loop.
        if (casesRun > 0)
            return;
        expectEqual(ofGetWidth(), 400, "window width");
        expectEqual(ofGetHeight(), 200, "window height");
        if (!image.loadImage(picturePath))
            failures.push_back("picture not loaded");
        controller.setImage(&image, &app);
        const ofVec3f centres[] = {{100, 100}, {300, 100}, {300, 100}, {700, 300}};
        for (int id = 0; id < 4; ++id) {
            Melody* m = new Melody(id);
            m->center = centres[id];
            for (ofVec3f p : {ofVec3f(-10, 0), ofVec3f(10, 0), ofVec3f(0, 20)})
                m->notes.push_back(new Note(centres[id] + p, 60, 100, 0, 2));
            m->current = m->notes.begin();
            melodies.push_back(m);
        }
        controller.melodies = &melodies;
        nearestCases();
        keyAndDoubleClickCases();
        clickCases();
        for (Melody* m : melodies)
            delete m;
        melodies.clear();
    }

    void exit() override {
        std::printf("cases run: %d\n", casesRun);
        for (const std::string& failure : failures)
            std::printf("FAILED %s\n", failure.c_str());
        std::fflush(stdout);
    }

private:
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
            ++casesRun;
        }
    }

    void keyAndDoubleClickCases() {
        select(0);
        mouseAt(349, 149);
        controller.control('n');
        expectEqual((*controller.current)->id, 3, "n selects the nearest");
        expectEqual((*controller.current)->highlight, 10, "n highlights");

        select(3);
        mouseAt(150, 50);
        controller.mouseDbl(150, 50, 0);
        expectEqual((*controller.current)->id, 1, "double click selects the nearest");

        // In solo mode a double click takes only a playing melody.
        controller.solo = melodies.back();
        mouseAt(50, 50);
        controller.mouseDbl(50, 50, 0);
        expectEqual((*controller.current)->id, 1, "a paused melody is refused");
        melodies.front()->paused = false;
        controller.mouseDbl(50, 50, 0);
        expectEqual((*controller.current)->id, 0, "a playing melody is taken");
        expectEqual(controller.solo->id, 0, "and becomes the solo melody");
        controller.solo = nullptr;
        casesRun += 3;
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
            Note* before = *m->current;
            controller.mouse(c.x, c.y, 0);
            expectEqual(m->getCurrentIdx(), c.noteIndex, "click at " + std::to_string(c.x));
            expectEqual(before->counter, 0, "the sounding note is cut");
            ++casesRun;
        }
    }

    std::string picturePath;
    testApp app{""};
    ofImage image;
    Controller controller;
    std::list<Melody*> melodies;
    int casesRun = 0;
};

TEST(ControllerMouse, WindowPointsScaleToThePicture) {
    PictureFolder folder;
    std::string picture = folder.write("picture.png", cv::Mat(400, 800, CV_8UC3, cv::Scalar(0)));
    ChildResult r = runInChild([&picture] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, 400, 200, OF_WINDOW);
        ofRunApp(new MouseApp(picture));
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: 15\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
