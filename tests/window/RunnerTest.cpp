/*
 * Runs a probe subclass of the application in a child process and checks, from what that process
 * prints, how each way of ending a run behaves. ProbeApp publishes a red info line in setup,
 * counts updates and on the third raises a signal or calls ofExit, and after each draw counts the
 * back buffer's red pixels inside and outside the info line's row. Its exit hook prints the frame
 * number and those counts, and the tests parse that line together with the exit status.
 */
#include "app/testApp.h"
#include "platform/ofAppRunner.h"
#include "support/BackBuffer.h"
#include "support/ShapesWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

// Each run opens its own window in a child process: the window system allows one loop per
// process, and a run ends the process in some of these cases.
namespace {

int countOccurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // The next search starts one past the last match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The application as the program builds it, with hooks that report what a run did.
class ProbeApp : public testApp {
public:
    enum class Action { None, ErrorExit, Signal, OfExit };

    explicit ProbeApp(Action action, int signal = SIGTERM)
        : testApp(""), action(action), signal(signal) {}

    void setup() override {
        testApp::setup();
        info.publish("INFO LINE", ofColor(255, 0, 0), 60000);
        // Calls errorExit before any frame, so the run never reaches update or draw.
        if (action == Action::ErrorExit)
            errorExit("Cannot load probe.jpg");
    }

    void update() override {
        ++updates;
        if (updates == 3 && action == Action::Signal)
            raise(signal);
        if (updates == 3 && action == Action::OfExit)
            ofExit(0);
    }

    void draw() override {
        testApp::draw();
        // Count red text pixels in the info line's row and red pixels anywhere else.
        BackBuffer frame;
        // Reset on each frame, so the exit hook reports the last frame drawn.
        redInLine = redElsewhere = 0;
        for (int y = 0; y < frame.getHeight(); ++y) {
            for (int x = 0; x < frame.getWidth(); ++x) {
                ofColor p = frame.at(x, y);
                // Only strong red counts, with r at least 200 and g and b at most 40, so the other
                // colours on the frame fall outside it.
                if (p.r < 200 || p.g > 40 || p.b > 40)
                    continue;
                // The info line's box is rows 17 to 32 and columns 220 to 291, since 8 * 9 = 72
                // pixels across.
                bool inLine = y >= 17 && y <= 32 && x >= 220 && x < 220 + 8 * 9;
                ++(inLine ? redInLine : redElsewhere);
            }
        }
    }

    void exit() override {
        testApp::exit();
        std::printf("exit hook: frames=%d updates=%d redInLine=%d redElsewhere=%d\n",
                    ofGetFrameNum(), updates, redInLine, redElsewhere);
        // Flushed at once so the line reaches the parent's output even when the run then ends the
        // process without flushing stdout.
        std::fflush(stdout);
    }

    Action action;
    int signal;
    int updates = 0;
    int redInLine = 0;
    int redElsewhere = 0;
};

ChildResult runProbe(ProbeApp::Action action, int frameLimit, int signal = SIGTERM) {
    return runOverShapes([action, signal] { return new ProbeApp(action, signal); }, 480, 360,
                         frameLimit, OF_FULLSCREEN);
}

TEST(Runner, DrawsInfoLineAndEndsAfterFrameLimit) {
    ChildResult r = runProbe(ProbeApp::Action::None, 5);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(countOccurrences(r.output, "exit hook:"), 1) << r.output;
    EXPECT_NE(r.output.find("frames=5 updates=5"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("runner returned"), std::string::npos) << r.output;
    // These start at values that fail the checks below, so a line that sscanf cannot parse is
    // reported rather than passed.
    int redInLine = 0, redElsewhere = -1;
    size_t at = r.output.find("redInLine=");
    ASSERT_NE(at, std::string::npos);
    std::sscanf(r.output.c_str() + at, "redInLine=%d redElsewhere=%d", &redInLine, &redElsewhere);
    EXPECT_GT(redInLine, 50) << "the info line text is not where it belongs";
    EXPECT_EQ(redElsewhere, 0);
}

TEST(Runner, EveryWayOutRunsTheExitHookOnce) {
    struct Case {
        ProbeApp::Action action;
        int signal;
        int status;
        // Printed in this order; other threads may print between them.
        std::vector<std::string> printed;
    };
    // SIGTERM and SIGINT end with status 0, while SIGHUP and SIGQUIT end with 128 plus the signal,
    // 129 and 131.
    const Case cases[] = {
        {ProbeApp::Action::ErrorExit, 0, 2, {"Cannot load probe.jpg\n", "Press any key."}},
        {ProbeApp::Action::Signal, SIGTERM, 0, {"updates=3 "}},
        {ProbeApp::Action::Signal, SIGINT, 0, {"updates=3 "}},
        // A hang-up or quit signal: the status says which.
        {ProbeApp::Action::Signal, SIGHUP, 128 + SIGHUP, {"updates=3 "}},
        {ProbeApp::Action::Signal, SIGQUIT, 128 + SIGQUIT, {"updates=3 "}},
        {ProbeApp::Action::OfExit, 0, 0, {"exit hook: frames=2 updates=3 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        ChildResult r = runProbe(c.action, 0, c.signal);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_EQ(countOccurrences(r.output, "exit hook:"), 1) << r.output;
        size_t at = 0;
        for (const std::string& text : c.printed) {
            // The search goes on from the last match, so the texts must appear in the listed
            // order.
            at = r.output.find(text, at);
            ASSERT_NE(at, std::string::npos) << text << " in " << r.output;
        }
        // Only the frame-limit run expects "runner returned"; every case here expects it absent.
        EXPECT_EQ(r.output.find("runner returned"), std::string::npos) << r.output;
    }
}
} // namespace
