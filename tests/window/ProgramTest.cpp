#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

// The real program, started in a folder of its own.
namespace {

TEST(Program, MissingConfigurationEndsWithStatusOne) {
    ChildResult r = runProgram({TE_BINARY}, makeTempFolder(""), 20000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("file not found: config.ini\n"), std::string::npos) << r.output;
}

TEST(Program, OverlongImageNameIsRefusedNotCut) {
    // Cut to 255 characters this name would open "aaa...a.jpg" instead.
    std::string name(251, 'a');
    name += ".jpg-and-more";
    std::string folder = makeTempFolder("image=unused.jpg\n");
    ChildResult r = runProgram({TE_BINARY, name, "second-argument-ignored"}, folder, 20000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("Cannot load " + name + "\nPress any key."), std::string::npos)
        << r.output;
}

TEST(Program, TerminationSignalEndsCleanly) {
    std::string folder = makeTempFolder("image=x.jpg\n");
    ChildResult r = runProgram({TE_BINARY}, folder, 20000, [](int pid) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(pid, SIGTERM);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
