#pragma once

#include "platform/ofImage.h"
#include "platform/ofxIniSettings.h"

#include <atomic>

class OscSender;

// The stereo panning state. Until the panning is supported it stays off and neutral.
//
// Threads: the glide (startGlide, update and the offsets, targets and starts) runs under
// appLock: on the main thread, and on the MIDI input thread for the panning controllers.
class Panning {
public:
    // Pan of a point at x, y (fractions of the picture), -1 left .. 1 right.
    float getPan(float /*x*/, float /*y*/) { return 0; }
    // Velocity change of a note at x, y.
    float getAttenuation(float /*x*/, float /*y*/) { return 0; }

    void init(ofxIniSettings& /*settings*/, OscSender* sender) { osc = sender; }
    // Glides the listener; nothing moves until the panning is supported.
    void update() {}
    // Begins a glide from the current offsets towards x, y; now in ms.
    void startGlide(float x, float y, int now) {
        targetX = x;
        targetY = y;
        startX = offsetX;
        startY = offsetY;
        startZ = offsetZ;
        transitionStart = now;
    }
    // A key with Shift held; true when the panning takes it. It takes none yet.
    bool handle(int /*key*/) { return false; }
    // Draws the panning view into the rectangle; nothing to show while the panning is off.
    void draw(float /*x*/, float /*y*/, float /*w*/, float /*h*/, ofImage& /*picture*/) {}

    float offsetX = 0.5f, offsetY = 0.5f, offsetZ = 0.5f;
    float targetX = 0.5f, targetY = 0.5f;
    float startX = 0.5f, startY = 0.5f, startZ = 0.5f;
    // When the current glide began (ms); 0 before the first.
    int transitionStart = 0;
    float scale = 2.0f;
    // Read by the scheduler thread for every note it starts.
    std::atomic<bool> enabled{false};
    OscSender* osc = nullptr;
};

// The one panning state of the process.
extern Panning panning;
