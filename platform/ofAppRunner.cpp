#include "ofAppRunner.h"

#include "ofExitWatch.h"
#include "ofThread.h"

#include <GL/freeglut.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {
ofAppGlutWindow* currentWindow = nullptr;
std::atomic<ofBaseApp*> runningApp{nullptr};
std::atomic<bool> exitHookRan{false};
// The thread that runs (or ran) the exit hook; set before the hook begins.
std::atomic<std::thread::id> exitHookThread{};
volatile std::sig_atomic_t exitSignal = 0;
int pendingFrameRate = 60;
int pendingFrameLimit = 0;
bool pendingEscapeQuits = true;

void onSignal(int signal) {
    exitSignal = signal;
    ofExitWatch::signalled();
}

// Another thread runs, or ran, the exit hook and ends the process: this one waits for that.
[[noreturn]] void waitForTheEnd() {
    for (;;)
        pause();
}

bool hookRanOnThisThread() {
    return exitHookThread.load() == std::this_thread::get_id();
}
} // namespace

void ofInstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a console read in progress returns, so the process can go on to exit.
    action.sa_flags = 0;
    // SIGHUP comes when the terminal the program runs in closes, SIGQUIT with Ctrl+\: both
    // end the program as the others do, with its closing.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
    ofExitWatch::start();
}

bool ofExitRequested() {
    return exitSignal != 0;
}

int ofRequestedExitStatus() {
    int signal = exitSignal;
    // Ctrl+C and a termination signal are the usual ways to end the program: a clean end.
    if (signal == 0 || signal == SIGINT || signal == SIGTERM)
        return 0;
    return 128 + signal;
}

void ofEndProcess(int status, bool withoutStatics) {
    std::cout.flush();
    std::fflush(nullptr);
    if (withoutStatics || ofThread::anyLetGo())
        std::quick_exit(status);
    std::exit(status);
}

void ofEndProcessNow(int status) {
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

bool ofRunExitHook() {
    if (exitHookRan.exchange(true))
        return false;
    exitHookThread = std::this_thread::get_id();
    // The process ends right after the hook: nothing in it reaches for the window, which may
    // be gone or held up by a display server that does not answer.
    if (currentWindow)
        currentWindow->open = false;
    if (ofBaseApp* app = runningApp.load())
        app->exit();
    return true;
}

bool ofExitHookBegun() {
    return exitHookRan.load();
}

void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, ofWindowMode mode) {
    // From here on a signal waits for the frame loop, even during window setup.
    ofInstallSignalHandlers();
    currentWindow = window;
    window->frameRate = pendingFrameRate;
    window->frameLimit = pendingFrameLimit;
    window->escapeQuitsApp = pendingEscapeQuits;
    window->setupOpenGL(width, height, mode);
}

void ofRunApp(ofBaseApp* app) {
    std::unique_ptr<ofBaseApp> owned(app);
    runningApp = app;
    if (currentWindow) {
        // Leaving the loop has closed the window and shut the window system down; the exit
        // hook marks the window closed before it begins.
        currentWindow->runAppViaInfiniteLoop(app);
    }
    if (!ofRunExitHook() && !hookRanOnThisThread())
        waitForTheEnd();
    // The application may not be destroyed under a worker that still uses it.
    if (ofThread::anyLetGo())
        ofEndProcess(0);
    runningApp = nullptr;
}

void ofExit(int status) {
    if (!ofRunExitHook() && !hookRanOnThisThread())
        waitForTheEnd();
    ofEndProcess(status);
}

void ofExitWithoutWindow(int status) {
    if (!ofRunExitHook()) {
        if (!hookRanOnThisThread())
            waitForTheEnd();
        // The process is already on its way out by another road on this thread, and it is
        // this road that has lost the display: it may not begin a second exit.
        ofEndProcessNow(status);
    }
    ofEndProcess(status, true);
}

void ofSetFrameRate(int fps) {
    pendingFrameRate = fps;
    if (currentWindow)
        currentWindow->frameRate = fps;
}

int ofGetFrameRate() {
    return currentWindow ? currentWindow->frameRate : pendingFrameRate;
}

int ofGetFrameNum() {
    return currentWindow ? currentWindow->frameNum : 0;
}

void ofSetFrameLimit(int frames) {
    pendingFrameLimit = frames;
    if (currentWindow)
        currentWindow->frameLimit = frames;
}

void ofSetEscapeQuitsApp(bool quits) {
    pendingEscapeQuits = quits;
    if (currentWindow)
        currentWindow->escapeQuitsApp = quits;
}

void ofSetWindowTitle(const std::string& title) {
    if (currentWindow && currentWindow->open)
        glutSetWindowTitle(title.c_str());
}

int ofGetWidth() {
    return currentWindow && currentWindow->open ? currentWindow->width : 0;
}

int ofGetHeight() {
    return currentWindow && currentWindow->open ? currentWindow->height : 0;
}

int ofGetScreenWidth() {
    return currentWindow && currentWindow->open ? glutGet(GLUT_SCREEN_WIDTH) : 0;
}

int ofGetScreenHeight() {
    return currentWindow && currentWindow->open ? glutGet(GLUT_SCREEN_HEIGHT) : 0;
}

void ofSetGlutCursor(int glutCursor) {
    if (currentWindow && currentWindow->open)
        glutSetCursor(glutCursor);
}

void ofHideCursor() {
    ofSetGlutCursor(GLUT_CURSOR_NONE);
}

void ofShowCursor() {
    ofSetGlutCursor(GLUT_CURSOR_CROSSHAIR);
}

void ofToggleFullscreen() {
    if (currentWindow && currentWindow->open)
        glutFullScreenToggle();
}

int ofGetKeyModifiers() {
    return currentWindow ? currentWindow->keyModifiers : 0;
}
