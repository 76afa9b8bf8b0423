/*
 * Tests ofDeferredConsole: lines written with ofConsoleOut while a deferred scope is open are held
 * back and printed in order only when the outermost scope closes. The second test points standard
 * output at a pipe that is already full, so every write blocks. It then checks that a thread
 * printing under an AppLockGuard still lets appLock go. The steps run in order: fill the pipe,
 * redirect output, poll the lock, then drain the pipe and restore output.
 */
#include "platform/AppLockGuard.h"
#include "platform/ofConsole.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

TEST(DeferredConsoleTest, LinesHeldBackUntilTheOutermostScopeEndsThenPrintedInOrder) {
    testing::internal::CaptureStdout();
    ofConsoleOut() << "before" << std::endl;
    std::string inside;
    {
        ofDeferredConsole outer;
        ofConsoleOut() << "one" << std::endl;
        {
            ofDeferredConsole inner;
            ofConsoleOut() << "two" << std::endl;
        }
        // Flushing first means nothing is left waiting in std::cout's buffer, so the text captured
        // so far holds only "before". That shows the inner scope's end printed nothing.
        std::cout << std::flush;
        inside = testing::internal::GetCapturedStdout();
        // Capture starts again here so the next check sees only what the outer scope's end and
        // later writes produce.
        testing::internal::CaptureStdout();
        ofConsoleOut() << "three" << std::endl;
    }
    ofConsoleOut() << "after" << std::endl;
    EXPECT_EQ(inside, "before\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\ntwo\nthree\nafter\n");
}

// With standard output stuck (a full pipe nobody reads), a thread that prints under appLock
// must still let the lock go: only its printing after the release may wait.
TEST(DeferredConsoleTest, AStuckConsoleNeverHoldsTheAppLock) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    std::string block(4096, 'x');
    while (write(pipeEnds[1], block.data(), block.size()) > 0) {
    }
    fcntl(pipeEnds[1], F_SETFL, 0);
    std::cout.flush();
    int savedOut = dup(STDOUT_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);

    RecursiveMutex appLock;
    std::atomic<bool> locked{false};
    std::thread printer([&] {
        AppLockGuard guard(&appLock);
        locked = true;
        ofConsoleOut() << "a line printed under the lock" << std::endl;
    });
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!locked && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool lockFreed = false;
    while (locked && !lockFreed && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The test passes only if this succeeds while the printer is still stuck writing, within
        // the 5 second limit.
        lockFreed = appLock.try_lock();
    }
    if (lockFreed)
        appLock.unlock();

    // Let the printer finish: drain the pipe, then put standard output back.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    std::thread drain([&] {
        char buffer[4096];
        // About 200 rounds of 5 ms keep reading so the printer's blocked write can finish and its
        // join returns.
        for (int i = 0; i < 200; ++i) {
            while (read(pipeEnds[0], buffer, sizeof buffer) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    printer.join();
    drain.join();
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_TRUE(lockFreed);
}

} // namespace
