#include "WindowCases.h"

#include "platform/ofAppGlutWindow.h"
#include "platform/ofAppRunner.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

void expectWindowCases(const std::function<ofBaseApp*()>& makeApp, int width, int height,
                       int cases) {
    ChildResult r = runInChild([&] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        // A plain window has its size from the first frame on; a full-screen one grows later.
        ofSetupOpenGL(&window, width, height, OF_WINDOW);
        ofRunApp(makeApp());
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: " + std::to_string(cases) + "\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
