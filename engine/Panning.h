#pragma once

#include "platform/ofImage.h"
#include "platform/ofRectangle.h"
#include "platform/ofVideoGrabber.h"
#include "platform/ofxIniSettings.h"

#include <atomic>

class OscSender;

// A listener on the picture, from whose position every note takes its stereo position and
// loudness. Positions are fractions of the picture: x 0 left .. 1 right, y 0 top .. 1 bottom.
// The listener moves by key, glides to targets (MIDI controllers) or follows the brightest
// point of a camera picture.
//
// Threads: init, update, handle and draw run on the main thread; startGlide also on the MIDI
// input thread. The glide (startGlide, update and the targets, starts and transitionStart)
// runs under appLock. The scheduler thread and the sample player read the listener position
// and scale through getPan and getAttenuation without a lock, so those are atomics, as is
// `enabled`. The camera's own capture thread stays inside `grabber`.
class Panning {
public:
    virtual ~Panning() = default;

    // Reads "pan.camera", "pan.transition" and "pan.scale", opens the camera when asked and
    // keeps the sender of the state reports (null: none).
    void init(ofxIniSettings& settings, OscSender* sender);
    // One frame of camera following and gliding.
    void update();
    // Pan of a point at x, y: 0 at the listener, growing to the right.
    float getPan(float x, float y);
    // Velocity change of a note at x, y: 0 at the listener, lower with the squared distance.
    float getAttenuation(float x, float y);
    // Begins a glide from the current offsets towards x, y; now in ms.
    void startGlide(float x, float y, int now);
    // A key typed with Shift held; true when it moved the listener.
    bool handle(int key);
    // Reports offsets and scale as "/te/pan".
    void sendOscState();
    // Draws the panning view into rectangle: the camera picture, or the picture with the
    // zoomed part marked, in which case rectangle becomes that part.
    void draw(ofRectangle& rectangle, ofImage& picture);

    std::atomic<float> offsetX{0.5f}, offsetY{0.5f};
    float offsetZ = 0.5f;
    float targetX = 0.5f, targetY = 0.5f, targetZ = 0.5f;
    float startX = 0.5f, startY = 0.5f, startZ = 0.5f;
    std::atomic<float> scale{2.0f};
    int transitionMs = 1000;
    // When the current glide began (ms); 0 before the first.
    int transitionStart = 0;
    std::atomic<bool> enabled{false};
    bool camera = false;
    ofVideoGrabber grabber;
    // The latest camera picture.
    ofImage image;
    OscSender* osc = nullptr;

private:
    void followCamera();
};

// The one panning state of the process.
extern Panning panning;
