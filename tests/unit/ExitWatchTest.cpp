#include "platform/ofAppRunner.h"
#include "platform/ofExitWatch.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

// An exit signal that the main thread does not take up: the watch ends the process soon when
// the main thread is held up outside the application's code (in the window system), but leaves
// a main thread busy in the application's own code until its last moment, so that the closing
// does not run beside that code.
namespace {
void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Between the watch's taking over and its last moment.
constexpr int betweenMs = (ofExitWatch::takeOverMs + ofExitWatch::endMs) / 2;

TEST(ExitWatch, TakesOverFromAMainThreadHeldUpOutsideTheApplicationOnly) {
    struct Case {
        const char* name;
        bool inApplication;
        bool stillThereBetween;
    };
    const Case cases[] = {{"held up in the window system", false, false},
                          {"busy in the application", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild(
            [&] {
                ofInstallSignalHandlers();
                auto busy =
                    c.inApplication ? std::make_unique<ofExitWatch::InApplication>() : nullptr;
                raise(SIGTERM);
                sleepMs(betweenMs);
                std::printf("still there\n");
                std::fflush(stdout);
                sleepMs(ofExitWatch::endMs * 3);
                std::printf("never ended\n");
            },
            20000);
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("still there") != std::string::npos, c.stillThereBetween)
            << r.output;
        EXPECT_EQ(r.output.find("never ended"), std::string::npos) << r.output;
    }
}
} // namespace
