#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ofVec3f.h"

class ofBaseSoundInput {
public:
    virtual ~ofBaseSoundInput() = default;
    virtual void audioIn(float* input, int bufferSize, int nChannels, int /*deviceId*/,
                         uint64_t /*tickCount*/) {
        audioIn(input, bufferSize, nChannels);
    }
    virtual void audioIn(float* input, int bufferSize, int nChannels) {
        audioReceived(input, bufferSize, nChannels);
    }
    virtual void audioReceived(float*, int, int) {}
};

class ofBaseSoundOutput {
public:
    virtual ~ofBaseSoundOutput() = default;
    virtual void audioOut(float* output, int bufferSize, int nChannels, int /*deviceId*/,
                          uint64_t /*tickCount*/) {
        audioOut(output, bufferSize, nChannels);
    }
    virtual void audioOut(float* output, int bufferSize, int nChannels) {
        audioRequested(output, bufferSize, nChannels);
    }
    virtual void audioRequested(float*, int, int) {}
};

struct ofDragInfo {
    std::vector<std::string> files;
    ofVec3f position;
};

struct ofMessage {
    std::string message;
};

struct ofKeyEventArgs {
    int key = 0;
    // The key waited while the application held its input (see holdsInput), so it comes
    // after what was under way when it was pressed.
    bool held = false;
};

struct ofMouseEventArgs {
    float x = 0, y = 0;
    int button = 0;
};

// The application callbacks the runner drives, all on the main thread. mouseX and mouseY
// keep the last mouse position in window pixels.
class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
public:
    ~ofBaseApp() override = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int, int) {}

    virtual void keyPressed(int) {}
    virtual void keyReleased(int) {}

    virtual void mouseMoved(int, int) {}
    virtual void mouseDragged(int, int, int) {}
    virtual void mousePressed(int, int, int) {}
    virtual void mouseReleased(int, int, int) {}

    // While true, the window keeps its key and mouse events (pointer moves without a button
    // pressed aside) and hands them on in their order after the first frame update that finds it
    // false, as they would have waited behind a busy main thread.
    virtual bool holdsInput() const { return false; }
    // A key that is handed on at once, also while the application holds its input (a way
    // out, which must not wait for a long load).
    virtual bool takesKeyAtOnce(int) const { return false; }
    // The window system closed the window (its close button). True when the application then
    // ends itself through frame updates, which go on without drawing; false ends the run.
    virtual bool windowClosed() { return false; }

    virtual void dragEvent(ofDragInfo) {}
    virtual void gotMessage(ofMessage) {}
    virtual void windowEntry(int) {}

    virtual void keyPressed(ofKeyEventArgs& key) { keyPressed(key.key); }
    virtual void keyReleased(ofKeyEventArgs& key) { keyReleased(key.key); }
    virtual void mouseMoved(ofMouseEventArgs& m) {
        mouseX = static_cast<int>(m.x);
        mouseY = static_cast<int>(m.y);
        mouseMoved(mouseX, mouseY);
    }
    virtual void mouseDragged(ofMouseEventArgs& m) {
        mouseX = static_cast<int>(m.x);
        mouseY = static_cast<int>(m.y);
        mouseDragged(mouseX, mouseY, m.button);
    }
    virtual void mousePressed(ofMouseEventArgs& m) {
        mouseX = static_cast<int>(m.x);
        mouseY = static_cast<int>(m.y);
        mousePressed(mouseX, mouseY, m.button);
    }
    virtual void mouseReleased(ofMouseEventArgs& m) {
        mouseX = static_cast<int>(m.x);
        mouseY = static_cast<int>(m.y);
        mouseReleased(mouseX, mouseY, m.button);
    }

    int mouseX = 0, mouseY = 0;
};
