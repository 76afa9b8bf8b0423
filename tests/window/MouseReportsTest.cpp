#include "app/testApp.h"
#include "engine/Melody.h"
#include "platform/ofAppGlutWindow.h"
#include "platform/ofAppRunner.h"
#include "platform/ofClock.h"
#include "support/ChildProcess.h"
#include "support/HeadlessApp.h"
#include "support/PictureFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

// What the mouse handlers report to the peers and the command file, and when a press counts
// as a double click. The handlers scale by the window's size, so they run in a real window
// (400 x 200 over an 800 x 400 picture: every picture point is twice its window point), in a
// child process.
namespace {
std::vector<std::string> failures;

class ReportsApp : public ofBaseApp {
public:
    explicit ReportsApp(std::string picture) : picturePath(std::move(picture)) {}

    void draw() override {
        if (ran)
            return;
        ran = true;
        if (!app.image.loadImage(picturePath))
            failures.push_back("picture not loaded");
        const ofVec3f centres[] = {{100, 100}, {300, 100}, {700, 300}};
        for (int id = 0; id < 3; ++id) {
            Melody* m = new Melody(id);
            m->center = m->origin = centres[id];
            for (ofVec3f p : {ofVec3f(-10, 0), ofVec3f(10, 0), ofVec3f(0, 20)})
                m->notes.push_back(new Note(centres[id] + p, 60, 100, 0, 2));
            m->current = m->notes.begin();
            melodies.push_back(m);
        }
        app.controller.melodies = &melodies;
        app.controller.current = melodies.begin();
        app.controller.setImage(&app.image, &app);
        app.mirror = &peers;
        app.recorder = &recorded;
        pressCases();
        dragCases();
        for (Melody* m : melodies)
            delete m;
        melodies.clear();
    }

    void exit() override {
        for (const std::string& failure : failures)
            std::printf("FAILED %s\n", failure.c_str());
        std::printf("done\n");
        std::fflush(stdout);
    }

private:
    // A press msAgo after the previous press or release; what reached the peers and the
    // command file.
    void press(int msAgo, int x, int y, int button, const std::vector<std::string>& want) {
        app.lastClickTime = static_cast<int>(ofGetElapsedTimeMillis()) - msAgo;
        peers.calls.clear();
        recorded.peers.calls.clear();
        app.mousePressed(x, y, button);
        expect(want, "press at " + std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(msAgo) + " ms after");
    }
    void drag(int x, int y, int button, const std::vector<std::string>& want) {
        peers.calls.clear();
        recorded.peers.calls.clear();
        app.mouseDragged(x, y, button);
        expect(want, "drag to " + std::to_string(x) + "," + std::to_string(y));
    }
    void expect(const std::vector<std::string>& want, const std::string& what) {
        if (peers.calls != want)
            failures.push_back(what + ": peers got " + join(peers.calls));
        if (recorded.peers.calls != want)
            failures.push_back(what + ": recorded " + join(recorded.peers.calls));
    }
    static std::string join(const std::vector<std::string>& calls) {
        std::string text;
        for (const std::string& call : calls)
            text += "[" + call + "]";
        return text;
    }
    int selected() { return app.controller.getCurrentMelody()->id; }

    void pressCases() {
        // A single click goes out as its picture point; a double click as the selection it
        // makes, and not at all when it keeps the selection.
        const struct {
            int msAgo, x, y;
            std::vector<std::string> want;
            int selected;
        } cases[] = {
            {1000, 50, 25, {"goTo 100 50"}, 0}, {500, 55, 30, {"goTo 110 60"}, 0},
            {400, 150, 50, {"select 1"}, 1},    {0, 150, 50, {}, 1},
            {499, 350, 150, {"select 2"}, 2},
        };
        for (const auto& c : cases) {
            press(c.msAgo, c.x, c.y, 0, c.want);
            if (selected() != c.selected)
                failures.push_back("selected " + std::to_string(selected()));
        }
        // The right button samples the picture: nothing goes out, nothing is selected.
        press(1000, 50, 25, 2, {});
        press(100, 50, 25, 2, {});
        if (selected() != 2)
            failures.push_back("right click selected " + std::to_string(selected()));
        // A release starts the double-click interval again.
        app.lastClickTime = 0;
        app.mouseReleased(0, 0, 0);
        peers.calls.clear();
        recorded.peers.calls.clear();
        app.mousePressed(50, 25, 0);
        expect({"select 0"}, "press just after a release");
    }

    void dragCases() {
        // Melody 2 (centre 700, 300) dragged from the window point 350, 150: each step moves
        // it by twice the step; y goes out before x.
        app.controller.setCurrentMelody(2);
        press(1000, 350, 150, 0, {"goTo 700 300"});
        drag(360, 150, 0, {"value 7 300 2", "value 17 720 2"});
        drag(360, 165, 0, {"value 7 330 2", "value 17 720 2"});
        Melody* m = app.controller.getCurrentMelody();
        if (m->notes.front()->pt.x != 710 || m->notes.front()->pt.y != 330)
            failures.push_back("the notes did not move with the centre");
        // The right button puts it back where its notes were made, unreported.
        drag(0, 0, 2, {});
        if (m->center.x != 700 || m->center.y != 300)
            failures.push_back("right drag left the centre at " + std::to_string(m->center.x));
    }

    std::string picturePath;
    testApp app{""};
    RecordingReplicator peers;
    RecordingCommander recorded;
    std::list<Melody*> melodies;
    bool ran = false;
};

TEST(MouseReports, ClicksAndDragsReachPeersAndCommandFile) {
    PictureFolder folder;
    std::string picture = folder.write("picture.png", cv::Mat(400, 800, CV_8UC3, cv::Scalar(0)));
    ChildResult r = runInChild([&picture] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, 400, 200, OF_WINDOW);
        ofRunApp(new ReportsApp(picture));
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("done\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
} // namespace
