#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

// The real program, started in a folder of its own.
namespace {
// Waits (at most 10 s) until the process has installed its own handler for the signal, so
// the test sends it to the program rather than to a process still starting.
void waitUntilCatching(int pid, int signal) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0 &&
                (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(Program, MissingConfigurationEndsWithStatusOne) {
    ChildResult r = runProgram({TE_BINARY}, makeTempFolder(""), 60000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("file not found: config.ini\n"), std::string::npos) << r.output;
}

TEST(Program, OverlongImageNameIsRefusedNotCut) {
    // Cut to 255 characters this name would open "aaa...a.jpg" instead.
    std::string name(251, 'a');
    name += ".jpg-and-more";
    std::string folder = makeTempFolder("image=unused.jpg\n");
    ChildResult r = runProgram({TE_BINARY, name, "second-argument-ignored"}, folder, 60000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("Cannot load " + name + "\nPress any key."), std::string::npos)
        << r.output;
}

TEST(Program, TerminationSignalEndsCleanly) {
    std::string folder = makeTempFolder("image=x.jpg\n");
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [](int pid) {
        waitUntilCatching(pid, SIGTERM);
        kill(pid, SIGTERM);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
