#pragma once

#include "ofAppGlutWindow.h"
#include "ofBaseApp.h"

// Opens the window the application will run in.
void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, ofWindowMode mode);
// Runs the application: setup, then the frame loop until the window closes or the loop is left.
// Takes ownership of app; on return the exit hook has run and app is deleted.
void ofRunApp(ofBaseApp* app);
// Ends the process with status after the application's exit hook (which runs once, whichever
// way the process ends).
[[noreturn]] void ofExit(int status = 0);
// The same for a window that is gone with its display: nothing reaches for the window any
// more, not even the exit hook. Called on the main thread.
[[noreturn]] void ofExitWithoutWindow(int status);

// Main-thread window state.
void ofSetFrameRate(int fps);
int ofGetFrameRate();
int ofGetFrameNum();
// Ends the frame loop by itself after this many frames (0 = never); for unattended runs.
void ofSetFrameLimit(int frames);
void ofSetEscapeQuitsApp(bool quits);
void ofSetWindowTitle(const std::string& title);
int ofGetWidth();
int ofGetHeight();
int ofGetScreenWidth();
int ofGetScreenHeight();
void ofSetGlutCursor(int glutCursor);
void ofHideCursor();
void ofShowCursor();
// Switches the window between full screen and its normal size.
void ofToggleFullscreen();
// Modifier bits (OF_MODIFIER_*) held during the key or mouse event being handled.
int ofGetKeyModifiers();

// Interrupt, termination, hang-up and quit signals only raise a flag; the frame loop then ends
// the process through ofExit with ofRequestedExitStatus(). These are for the runner and tests.
void ofInstallSignalHandlers();
bool ofExitRequested();
// 0 after Ctrl+C or a termination signal (the usual ways to end the program), 128 + the
// signal's number after a hang-up or quit signal.
int ofRequestedExitStatus();
// Flushes what the program printed and ends the process with status: withoutStatics, or once
// a worker was let go on its way out (ofThread::waitForThreadWithin), without the destructors of
// static objects (std::quick_exit: its handlers, which close the JACK client, still run).
[[noreturn]] void ofEndProcess(int status, bool withoutStatics = false);
// The same at once, without any exit handler: for a closing that may itself be stuck.
[[noreturn]] void ofEndProcessNow(int status);
// Runs the application's exit hook if it has not yet run; true when this call ran it. The
// hook never reaches for the window. When another thread runs it, ofExit and the end of
// ofRunApp wait for that thread to end the process.
bool ofRunExitHook();
// Whether the exit hook has begun on some thread.
bool ofExitHookBegun();
