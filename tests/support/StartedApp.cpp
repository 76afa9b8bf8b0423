#include "StartedApp.h"

#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

std::string enterFolder(const std::string& folder) {
    char cwd[4096];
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
    SchedulerCapture scheduler;
    scheduler.clear();
    app.reset();
}
