#include "platform/ofClock.h"
#include "support/HeadlessApp.h"
#include "support/MouseCaseApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the mouse handlers report to the peers and the command file, and when a press counts
// as a double click. The handlers scale by the window's size, so they run in a real window.
namespace {
class ReportsApp : public MouseCaseApp {
public:
    using MouseCaseApp::MouseCaseApp;

private:
    void runCases() override {
        addMelodies({{100, 100}, {300, 100}, {700, 300}});
        app.controller.melodies = &melodies;
        app.controller.current = melodies.begin();
        app.controller.setImage(&app.image, &app);
        app.mirror = &peers;
        app.recorder = &recorded;
        pressCases();
        dragCases();
    }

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
            fail(what + ": peers got " + join(peers.calls));
        if (recorded.peers.calls != want)
            fail(what + ": recorded " + join(recorded.peers.calls));
        countCases();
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
                fail("selected " + std::to_string(selected()));
        }
        // The right button samples the picture: nothing goes out, nothing is selected.
        press(1000, 50, 25, 2, {});
        press(100, 50, 25, 2, {});
        if (selected() != 2)
            fail("right click selected " + std::to_string(selected()));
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
            fail("the notes did not move with the centre");
        // The right button puts it back where its notes were made, unreported.
        drag(0, 0, 2, {});
        if (m->center.x != 700 || m->center.y != 300)
            fail("right drag left the centre at " + std::to_string(m->center.x));
    }

    RecordingReplicator peers;
    RecordingCommander recorded;
};

TEST(MouseReports, ClicksAndDragsReachPeersAndCommandFile) {
    expectMouseCases([](const std::string& picture) { return new ReportsApp(picture); }, 12);
}
} // namespace
