#include "platform/ofAppRunner.h"
#include "platform/ofBaseApp.h"
#include "support/ChildProcess.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

// The window keeps the mouse while the application holds its input (as it does while a picture
// loads) and hands it on afterwards. A drag of many more moves than it keeps loses moves only:
// its press and its release both come through, so no widget stays pressed.
namespace {
constexpr int moves = 6000;
// Where the pointer goes, with no button held, once the drag is done: a move without a button
// is never held, so its arrival says that every event before it has been taken.
constexpr int doneX = 7, doneY = 9;

// Holds its input from the start until the pointer comes to the done point, then counts what
// the window hands on.
class HeldDragProbe : public ofBaseApp {
public:
    void setup() override { ofSetWindowTitle("Tiskara Ensemble held input"); }

    bool holdsInput() const override { return holding; }

    void update() override {
        ++updates;
        if (updates == 3)
            sender = std::thread([] { drag(findWindow(getpid())); });
        if (!holding)
            ++framesAfterHold;
        // Ends a few frames after the hold, or well after the drag if it never comes.
        if (framesAfterHold >= 5 || updates > 3000)
            ofExit(0);
    }

    void mouseMoved(int x, int y) override {
        if (x == doneX && y == doneY && updates > 3)
            holding = false;
    }
    void mousePressed(int, int, int) override {
        ++pressed;
        lastWasRelease = false;
    }
    void mouseDragged(int, int, int) override {
        ++dragged;
        lastWasRelease = false;
    }
    void mouseReleased(int, int, int) override {
        ++released;
        lastWasRelease = true;
    }

    void exit() override {
        if (sender.joinable())
            sender.join();
        std::printf("pressed=%d dragged=%d released=%d lastWasRelease=%d heldUntilDone=%d\n",
                    pressed, dragged, released, lastWasRelease, !holding);
        std::fflush(stdout);
    }

    // A press, the moves with the button held, the release, then the move to the done point;
    // the moves in runs that each fit on a command line.
    static void drag(const std::string& window) {
        const std::string move = " mousemove --window " + window + " ";
        std::string command = "xdotool" + move + "100 100 mousedown 1";
        for (int i = 1; i <= moves; ++i) {
            command += move + std::to_string(100 + i % 50) + " " + std::to_string(100 + i % 37);
            if (i % 1000 == 0 && i < moves) {
                run(command);
                command = "xdotool";
            }
        }
        run(command + " mouseup 1" + move + std::to_string(doneX) + " " + std::to_string(doneY));
    }
    static void run(const std::string& command) {
        if (std::system(command.c_str()) != 0)
            std::printf("failed: %.60s...\n", command.c_str());
    }

    bool holding = true;
    int updates = 0, framesAfterHold = 0;
    int pressed = 0, dragged = 0, released = 0;
    bool lastWasRelease = false;
    std::thread sender;
};

TEST(HeldInput, AnOverflowingDragLosesMovesButNeverItsPressOrRelease) {
    ChildResult r = runInChild(
        [] {
            ofAppGlutWindow window;
            ofSetupOpenGL(&window, 320, 240, OF_WINDOW);
            ofRunApp(new HeldDragProbe);
        },
        180000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    int pressed = -1, dragged = -1, released = -1, lastWasRelease = -1, heldUntilDone = -1;
    size_t at = r.output.find("pressed=");
    ASSERT_NE(at, std::string::npos) << r.output;
    std::sscanf(r.output.c_str() + at,
                "pressed=%d dragged=%d released=%d lastWasRelease=%d heldUntilDone=%d", &pressed,
                &dragged, &released, &lastWasRelease, &heldUntilDone);
    ASSERT_EQ(heldUntilDone, 1) << "the drag never came to its end\n" << r.output;
    EXPECT_EQ(pressed, 1) << r.output;
    EXPECT_EQ(released, 1) << r.output;
    EXPECT_EQ(lastWasRelease, 1) << r.output;
    // The window keeps at most 4096 events; what did not fit was moves, and is said.
    EXPECT_GT(dragged, 0);
    EXPECT_LE(pressed + dragged + released, 4096);
    EXPECT_NE(r.output.find(" key and mouse events were dropped while the program was busy"),
              std::string::npos)
        << r.output;
}
} // namespace
