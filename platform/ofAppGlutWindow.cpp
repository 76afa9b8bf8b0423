#include "ofAppGlutWindow.h"

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofExitWatch.h"
#include "ofGraphics.h"
#include "ofKeys.h"
#include "ofxUIPanelList.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {
ofAppGlutWindow* window = nullptr;
ofBaseApp* app = nullptr;
std::chrono::steady_clock::time_point nextFrame;
// The program itself ends the loop (a frame limit, leaveLoop): the window closes with it.
bool leftByProgram = false;

int modifiersOfEvent() {
    int glut = glutGetModifiers();
    int mods = 0;
    if (glut & GLUT_ACTIVE_SHIFT)
        mods |= OF_MODIFIER_SHIFT;
    if (glut & GLUT_ACTIVE_CTRL)
        mods |= OF_MODIFIER_CTRL;
    if (glut & GLUT_ACTIVE_ALT)
        mods |= OF_MODIFIER_ALT;
    return mods;
}

void setupScreen(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A key or mouse event, as the window hands it on.
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, MouseDown, MouseUp, Drag };
    Kind kind;
    int code = 0; // the key code, or the button of a press or release
    float x = 0, y = 0;
    int modifiers = 0;
    bool held = false; // it waited while the application held its input
};

// The events that came while the application held its input, oldest first. Beyond the bound
// moves give way: a move is dropped, and a key, press or release takes the place of the newest
// held move; a key finding none is dropped, a press or release is held all the same, so that
// no widget keeps a press whose release was lost. What was dropped is counted, and the count
// is reported once the held ones have been handed on.
std::deque<InputEvent> heldEvents;
constexpr size_t maxHeldEvents = 4096;
size_t droppedEvents = 0;
int pressedButton = 0;

void deliver(const InputEvent& event) {
    ofExitWatch::InApplication inApplication;
    window->keyModifiers = event.modifiers;
    ofMouseEventArgs mouse;
    mouse.x = event.x;
    mouse.y = event.y;
    mouse.button = event.code;
    ofKeyEventArgs key;
    key.key = event.code;
    key.held = event.held;
    switch (event.kind) {
    case InputEvent::Kind::KeyDown:
        if (event.code == OF_KEY_ESC && window->escapeQuitsApp)
            ofExit(0);
        app->keyPressed(key);
        break;
    case InputEvent::Kind::KeyUp:
        app->keyReleased(key);
        break;
    // The panels see the mouse after the application, which asks them whether a press is theirs.
    case InputEvent::Kind::MouseDown:
        pressedButton = event.code;
        app->mousePressed(mouse);
        ofxUIPanelList::mousePressed(mouse.x, mouse.y, event.code);
        break;
    case InputEvent::Kind::MouseUp:
        app->mouseReleased(mouse);
        ofxUIPanelList::mouseReleased(mouse.x, mouse.y, event.code);
        break;
    case InputEvent::Kind::Drag:
        mouse.button = pressedButton;
        app->mouseDragged(mouse);
        ofxUIPanelList::mouseDragged(mouse.x, mouse.y, pressedButton);
        break;
    }
}

void hold(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    if (heldEvents.size() >= maxHeldEvents) {
        auto isMove = [](const InputEvent& e) { return e.kind == Kind::Drag; };
        auto newestMove = isMove(event)
                              ? heldEvents.rend()
                              : std::find_if(heldEvents.rbegin(), heldEvents.rend(), isMove);
        bool button = event.kind == Kind::MouseDown || event.kind == Kind::MouseUp;
        if (newestMove == heldEvents.rend() && !button) {
            ++droppedEvents;
            return;
        }
        if (newestMove != heldEvents.rend()) {
            heldEvents.erase(std::next(newestMove).base());
            ++droppedEvents;
        }
    }
    heldEvents.push_back(event);
    heldEvents.back().held = true;
}

// Hands the event on, unless the application holds its input or events held before it wait; a
// key the application takes at once (such as the way out) passes the held ones.
void handle(const InputEvent& event) {
    bool atOnce = event.kind == InputEvent::Kind::KeyDown && app->takesKeyAtOnce(event.code);
    if (atOnce || (heldEvents.empty() && !app->holdsInput()))
        deliver(event);
    else
        hold(event);
}

// After a frame update: the held events in their order, until the application holds its
// input again (one of them may begin what makes it hold).
void releaseHeldEvents() {
    while (!heldEvents.empty() && !app->holdsInput()) {
        InputEvent event = heldEvents.front();
        heldEvents.pop_front();
        deliver(event);
    }
    if (heldEvents.empty() && droppedEvents > 0) {
        std::cout << droppedEvents
                  << " key and mouse events were dropped while the program was busy" << std::endl;
        droppedEvents = 0;
    }
}

// Drawing only: the window system calls it after a frame's update and for an expose, and not
// at all while nothing of the window shows.
void display() {
    setupScreen(window->width, window->height);
    app->draw();
    ofxUIPanelList::draw();
    glutSwapBuffers();
    window->drawnFrames = window->frameNum;
    // What the update cleared went with the swap: a redraw the window system asks for before
    // the next update clears the window itself.
    ofBeginFrame();
}

// One frame: the update runs here, at the frame rate, whether or not the window shows; the
// drawing follows when the window system redraws.
void frameTimer(int) {
    if (ofExitRequested())
        ofExit(ofRequestedExitStatus());
    // The window was closed: the loop is about to end, and there is nothing to draw into.
    if (glutGetWindow() == 0)
        return;
    // A limited run ends once its last frame has been drawn; a window that is slow to show (a
    // display server busy with other windows can take many seconds) gets up to 30 s more.
    if (window->frameLimit > 0 && window->frameNum >= window->frameLimit) {
        if (window->drawnFrames >= window->frameNum || ++window->framesWaitedForDrawing > 300) {
            window->leaveLoop();
            return;
        }
        glutPostRedisplay();
        glutTimerFunc(100, frameTimer, 0);
        return;
    }
    ofBeginFrame();
    {
        ofExitWatch::InApplication inApplication;
        app->update();
    }
    releaseHeldEvents();
    ++window->frameNum;
    glutPostRedisplay();
    auto period = std::chrono::microseconds(1000000 / std::max(1, window->frameRate));
    auto now = std::chrono::steady_clock::now();
    nextFrame += period;
    if (nextFrame < now)
        nextFrame = now + period;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - now);
    glutTimerFunc(static_cast<unsigned>(wait.count()), frameTimer, 0);
}

// The size the drawing area has now; the window system may report a requested size (such as
// full screen) before the area has grown to it.
void reshape(int w, int h) {
    window->width = w;
    window->height = h;
    setupScreen(w, h);
    app->windowResized(w, h);
}

void keyboard(unsigned char key, int, int) {
    handle({InputEvent::Kind::KeyDown, key, 0, 0, modifiersOfEvent()});
}

void keyboardUp(unsigned char key, int, int) {
    handle({InputEvent::Kind::KeyUp, key, 0, 0, modifiersOfEvent()});
}

// Shift, Ctrl, Alt and Super alone: they only modify the keys that follow.
bool isModifierKey(int glutKey) {
    return glutKey >= GLUT_KEY_SHIFT_L && glutKey <= GLUT_KEY_SUPER_R;
}

void special(int key, int, int) {
    int modifiers = modifiersOfEvent();
    if (isModifierKey(key))
        window->keyModifiers = modifiers;
    else
        handle({InputEvent::Kind::KeyDown, key | OF_KEY_MODIFIER, 0, 0, modifiers});
}

void specialUp(int key, int, int) {
    int modifiers = modifiersOfEvent();
    if (isModifierKey(key))
        window->keyModifiers = modifiers;
    else
        handle({InputEvent::Kind::KeyUp, key | OF_KEY_MODIFIER, 0, 0, modifiers});
}

void mouse(int button, int state, int x, int y) {
    handle({state == GLUT_DOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp, button,
            static_cast<float>(x), static_cast<float>(y), modifiersOfEvent()});
}

void motion(int x, int y) {
    handle({InputEvent::Kind::Drag, 0, static_cast<float>(x), static_cast<float>(y),
            window->keyModifiers});
}

void passiveMotion(int x, int y) {
    ofMouseEventArgs args;
    args.x = static_cast<float>(x);
    args.y = static_cast<float>(y);
    app->mouseMoved(args);
}

void entry(int state) {
    app->windowEntry(state == GLUT_ENTERED ? 1 : 0);
}

// Names the process that owns the window (_NET_WM_PID), as desktops and tools look a
// program's window up by it; the window system does not. Called while the new window's
// context is current.
void markOwnerProcess() {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display || !window)
        return;
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    XFlush(display);
}

// The frame updates after the window system closed the window, for an application that ends
// itself through them; nothing is drawn.
[[noreturn]] void updateWithoutWindow() {
    auto period = std::chrono::microseconds(1000000 / std::max(1, window->frameRate));
    for (;;) {
        if (ofExitRequested())
            ofExit(ofRequestedExitStatus());
        {
            ofExitWatch::InApplication inApplication;
            app->update();
        }
        std::this_thread::sleep_for(period);
    }
}

// Xlib calls this, inside the call that found the connection to the display server broken,
// and ends the process itself if it returns. The window is gone with the display, so the
// closing runs without it and ends every note before the process does.
int onDisplayLost(Display*) {
    std::cout << "display connection lost" << std::endl;
    ofExitWithoutWindow(1);
}

// Xlib calls this for an error the display server reports, such as a request on a window
// that another program destroyed; its own handler would end the process under the running
// threads. The window is unusable from then on, so the program ends as it does without a
// display.
int onDisplayError(Display* display, XErrorEvent* error) {
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::cout << "window system error: " << text << " (request " << int(error->request_code)
              << "); closing without the window" << std::endl;
    ofExitWithoutWindow(1);
}
} // namespace

void ofAppGlutWindow::setupOpenGL(int width, int height, ofWindowMode mode) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::cout << "cannot open a window: DISPLAY is not set" << std::endl;
        std::exit(1);
    }
    int argc = 1;
    char name[] = "te";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayString(displayString.c_str());
    glutInitWindowSize(width, height);
    this->width = width;
    this->height = height;
    glutCreateWindow("");
    markOwnerProcess();
    // After the window system's own set-up, so this handler is the one in force.
    XSetIOErrorHandler(onDisplayLost);
    XSetErrorHandler(onDisplayError);
    if (mode == OF_FULLSCREEN)
        glutFullScreen();
    window = this;
    open = true;
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* application) {
    app = application;
    heldEvents.clear();
    droppedEvents = 0;
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(special);
    glutSpecialUpFunc(specialUp);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(passiveMotion);
    glutEntryFunc(entry);
    leftByProgram = false;
    {
        ofExitWatch::InApplication inApplication;
        app->setup();
    }
    nextFrame = std::chrono::steady_clock::now();
    glutTimerFunc(0, frameTimer, 0);
    glutMainLoop();
    // The loop ends by the program's leaving or by the window system's close button.
    if (!leftByProgram) {
        open = false;
        if (app->windowClosed())
            updateWithoutWindow();
    }
    app = nullptr;
}

void ofAppGlutWindow::leaveLoop() {
    leftByProgram = true;
    glutLeaveMainLoop();
}
