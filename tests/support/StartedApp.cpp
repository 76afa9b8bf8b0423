/*
 * Moves a test into and out of a settings folder, drives background loading frame by frame, and
 * shuts a started program down.
 */
#include "StartedApp.h"

#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

std::string enterFolder(const std::string& folder) {
    char cwd[4096];
    // When the current folder cannot be read, the result is empty, and leaveFolder then stays
    // where it is.
    std::string previous = getcwd(cwd, sizeof cwd) ? cwd : "";
    if (chdir(folder.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << folder;
    return previous;
}

void leaveFolder(std::string& previous) {
    if (!previous.empty() && chdir(previous.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << previous;
    previous.clear();
}

void closeApp(std::unique_ptr<testApp>& app) {
    if (!app)
        return;
    testing::internal::CaptureStdout();
    app->startClosing();
    testing::internal::GetCapturedStdout();
    // Made after closing, it holds the scheduler thread while the leftover notes are deleted and
    // the app is destroyed; its destructor runs the thread again on return.
    SchedulerCapture scheduler;
    scheduler.clear();
    app.reset();
}

void finishLoad(testApp& app) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app.loading && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        app.update();
    }
    EXPECT_FALSE(app.loading) << "the picture is still loading after 60 s";
}
