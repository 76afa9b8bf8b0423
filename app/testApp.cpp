#include "testApp.h"

#include "platform/ofAppRunner.h"
#include "platform/ofConsole.h"
#include "platform/ofGraphics.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

Panning panning;
MidiPlayer* mp = nullptr;
DrumPlayer* dp = nullptr;

testApp::testApp(const char* imageArgument) : imageName(imageArgument ? imageArgument : "") {}

void testApp::setup() {
    closingTime = 0;
    if (!settings.load("config.ini"))
        ofExit(1);
    ofSetFrameRate(10);
    loadImage(imageName.empty() ? settings.get("image", "") : imageName, true);
}

void testApp::update() {}

void testApp::draw() {
    int w = ofGetWidth(), h = ofGetHeight();
    if (w < 10 || h < 10)
        return;
    ofPushStyle();
    ofBackground(ofColor::black);
    std::string text;
    ofColor color;
    if (info.visible(text, color)) {
        ofSetColor(color);
        ofDrawBitmapString(text, 220, 30);
    }
    ofPopStyle();
}

void testApp::exit() {}

void testApp::windowResized(int, int) {}

void testApp::keyPressed(int) {}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {}

void testApp::mouseDragged(int, int, int) {}

void testApp::mousePressed(int, int, int) {}

void testApp::mouseReleased(int, int, int) {}

void testApp::newMidiMessage(ofxMidiMessage&) {}

void testApp::loadImage(const std::string& name, bool) {
    if (name.size() > maxImageName)
        errorExit("Cannot load " + name);
    imageName = name;
}

float testApp::getIniFloat(ofxIniSettings& settings, const char* key, const char* defaultText) {
    double value = std::atof(settings.get(key, defaultText).c_str());
    // Beyond the float range the conversion is undefined; infinity is what it would give.
    if (std::fabs(value) > FLT_MAX)
        return std::copysign(INFINITY, value);
    return static_cast<float>(value);
}

void errorExit(const std::string& message) {
    std::cout << message << std::endl;
    std::cout << "Press any key." << std::flush;
    ofConsoleReadChar();
    ofExit(2);
}

void testApp::updatePeriod(int n) {
    if (pvar <= 0) {
        tick = baseTick;
        return;
    }
    double turn = 2 * M_PI * n * baseTick / pvar;
    double swing = std::sin(turn) * static_cast<double>(static_cast<long long>(baseTick) * avar);
    double modulated = baseTick + swing / 100;
    tick = static_cast<int>(std::clamp(modulated, double(INT_MIN), double(INT_MAX)));
}

float testApp::getDrumOffset() {
    double amplitude = double(baseTick) * avar / 100;
    if (avar == 0 || amplitude == 0)
        return 0;
    return static_cast<float>(((double(tick) - baseTick) / amplitude + 1) * tick2drum);
}

int testApp::getSynchLevel(long time, int beatPeriod) {
    long period = std::max(beatPeriod, 1);
    long within = time % period;
    if (within < 0)
        within += period;
    long position = within * 64 / period;
    return 1 + (position % 2 == 0) + (position % 4 == 0) + (position % 8 == 0);
}
