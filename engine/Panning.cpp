/*
 * Keeps the one listener position that turns a note's picture point into pan and velocity change.
 * init reads the settings and may open a 320x240 camera. Each frame, update follows the camera's
 * brightest point and moves any glide begun by startGlide by linear interpolation. Shift keys move
 * the listener in 0.05 steps and report the new state over OSC.
 */
#include "Panning.h"

#include "platform/ofClock.h"
#include "platform/ofGraphics.h"
#include "platform/ofKeys.h"
#include "platform/ofMath.h"
#include "platform/ofUtils.h"
#include "platform/ofxOscMessage.h"
#include "playback/OscSender.h"

#include <climits>
#include <cmath>
#include <iostream>

namespace {
const float keyStep = 0.05f;
// A camera point at most this far from the target in both directions starts no glide, so
// camera noise does not keep the listener restless. The slack keeps a move of exactly this
// many pixels a small one despite float rounding.
const float cameraMove = 0.05f + 1e-6f;
} // namespace

Panning panning;

void Panning::init(ofxIniSettings& settings, OscSender* sender) {
    camera = settings.get("pan.camera", false);
    // With a transition of 0, update changes no offsets, so glides never move the listener.
    transitionMs = settings.get("pan.transition", 1000, {0, INT_MAX});
    std::string scaleText = settings.get("pan.scale", "2.0f");
    float configuredScale = ofToFloat(scaleText);
    // A number beyond a float's range reads as infinite, which pans every note to no number.
    if (!std::isfinite(configuredScale)) {
        std::cout << "ignored pan.scale=" << scaleText << ", using 2" << std::endl;
        configuredScale = 2.0f;
    }
    scale = configuredScale;
    if (camera) {
        grabber.setVerbose(true);
        if (!grabber.initGrabber(320, 240, true)) {
            std::cout << "video grabber failed" << std::endl;
            camera = false;
        }
    }
    osc = sender;
}

void Panning::update() {
    if (camera)
        followCamera();
    // Example: with a 1000 ms transition, 250 ms in, startX 0.5 and targetX 0.9 give offsetX 0.6.
    // A transitionStart of 0 means no glide has begun.
    int t = static_cast<int>(ofGetElapsedTimeMillis()) - transitionStart;
    if (transitionStart != 0 && transitionMs > 0 && t < transitionMs) {
        float ms = static_cast<float>(transitionMs);
        offsetX = ofMap(t, 0, ms, startX, targetX);
        offsetY = ofMap(t, 0, ms, startY, targetY);
        offsetZ = ofMap(t, 0, ms, startZ, targetZ);
    }
}

void Panning::followCamera() {
    grabber.update();
    int w = grabber.getWidth(), h = grabber.getHeight();
    const unsigned char* pixels = grabber.getPixels();
    if (!grabber.isFrameNew() || w <= 0 || h <= 0 || !pixels)
        return;
    image.setFromPixels(pixels, w, h);
    long brightest = 0;
    int best = -1;
    // Each pixel is read as three bytes. The first pixel with the highest channel sum wins,
    // because best starts below any sum and only a greater sum replaces it.
    for (long i = 0, n = static_cast<long>(w) * h; i < n; i++) {
        const unsigned char* p = pixels + 3 * i;
        int sum = p[0] + p[1] + p[2];
        if (sum > best) {
            best = sum;
            brightest = i;
        }
    }
    // Example: at 320x240, pixel index 32160 is column 160, row 100, giving 0.5 and about 0.417.
    float nx = static_cast<float>(brightest % w) / w;
    float ny = static_cast<float>(brightest / w) / h;
    // The point is compared with the target, not the current offset. So a glide under way is not
    // restarted each frame while the camera point stays put.
    if (std::fabs(nx - targetX) > cameraMove || std::fabs(ny - targetY) > cameraMove)
        startGlide(nx, ny, static_cast<int>(ofGetElapsedTimeMillis()));
}

void Panning::startGlide(float x, float y, int now) {
    targetX = x;
    targetY = y;
    startX = offsetX;
    startY = offsetY;
    startZ = offsetZ;
    transitionStart = now;
}

float Panning::getPan(float x, float /*y*/) {
    // Example: x 0.75, offset 0.5 and scale 2 give pan 1.0.
    return (x - offsetX) * 2 * scale;
}

float Panning::getAttenuation(float x, float y) {
    float dx = x - offsetX, dy = y - offsetY;
    // Example: dx 0.3, dy 0.4 and scale 2 give -(0.25) * 2 * 100 = -50.
    return -(dx * dx + dy * dy) * scale * 100;
}

bool Panning::handle(int key) {
    if (!enabled)
        return false;
    switch (key) {
    case OF_KEY_LEFT:
        // std::atomic<float> has no compound subtraction before C++20, so the load and store are
        // written out, and together they are not one atomic step.
        offsetX = offsetX - keyStep;
        break;
    case OF_KEY_UP:
        offsetY = offsetY - keyStep;
        break;
    case OF_KEY_RIGHT:
        offsetX = offsetX + keyStep;
        break;
    case OF_KEY_DOWN:
        offsetY = offsetY + keyStep;
        break;
    case OF_KEY_HOME:
        offsetX = 0;
        offsetY = 0;
        break;
    default:
        return false;
    }
    sendOscState();
    return true;
}

void Panning::sendOscState() {
    if (!osc)
        return;
    ofxOscMessage message;
    message.setAddress("/te/pan");
    message.addFloatArg(offsetX);
    message.addFloatArg(offsetY);
    message.addFloatArg(offsetZ);
    message.addFloatArg(scale);
    osc->sendMessage(message);
}

void Panning::draw(ofRectangle& rectangle, ofImage& picture) {
    if (!enabled)
        return;
    ofRectangle& r = rectangle;
    // This equals r.x + offsetX * r.width, the listener's fraction of the drawing area.
    float px = r.x + r.width / 2 + (offsetX - 0.5f) * r.width;
    float py = r.y + r.height / 2 + (offsetY - 0.5f) * r.height;
    if (camera) {
        // Mirrored, so that the picture moves with the performer as in a mirror.
        ofPushMatrix();
        ofTranslate(r.width, 0);
        ofScale(-1, 1);
        image.draw(r.x, r.y, r.width, r.height);
        ofSetColor(ofColor::red);
        ofFill();
        ofCircle(px, py, 2);
        ofPopMatrix();
        return;
    }
    picture.draw(r.x, r.y, r.width, r.height);
    float zoom = scale;
    // Without a zoom there is no smaller part to mark.
    if (zoom == 0)
        return;
    // Example: a 640x480 area at scale 2 boxes a 320x240 part centred on the listener. That part
    // becomes the caller's rectangle.
    float w = r.width / zoom, h = r.height / zoom;
    ofSetColor(ofColor::white);
    ofNoFill();
    ofRect(px - w / 2, py - h / 2, w, h);
    rectangle = ofRectangle(px - w / 2, py - h / 2, w, h);
}
