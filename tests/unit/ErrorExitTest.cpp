/*
 * Runs errorExit in a child process and checks that it prints the message and a key prompt, then
 * ends with status 2.
 */
#include "app/testApp.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

namespace {
TEST(ErrorExit, PrintsWaitsAndEndsWithStatusTwo) {
    ChildResult r = runInChild([] { errorExit("Cannot load missing.jpg"); });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "Cannot load missing.jpg\nPress any key.");
}
} // namespace
