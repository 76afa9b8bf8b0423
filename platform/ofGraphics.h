#pragma once

#include "ofColor.h"

#include <string>

// Immediate-mode drawing in window pixels, origin top left. Main thread, inside draw().

void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int alpha);
void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(int gray);
void ofSetHexColor(int hex);
// Clears the whole window to the colour.
void ofBackground(const ofColor& color);
void ofBackground(int gray);

void ofFill();
void ofNoFill();
void ofSetLineWidth(float width);
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();

void ofRect(float x, float y, float width, float height);
void ofLine(float x1, float y1, float x2, float y2);

// Text in the 8x13 bitmap font; (x, y) is the start of the first line's baseline, and each
// further line ("\n") goes 13 pixels lower. Drawn wherever it lands, also partly off screen.
void ofDrawBitmapString(const std::string& text, float x, float y);

// Saves and restores colour, fill, line width and blending.
void ofPushStyle();
void ofPopStyle();
