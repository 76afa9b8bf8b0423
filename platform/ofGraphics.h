#pragma once

#include "ofColor.h"

#include <string>

// Immediate-mode drawing in window pixels, origin top left. Main thread, inside draw().

void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int alpha);
void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(int gray);
void ofSetHexColor(int hex);
// The colour drawing uses now.
ofColor ofGetColor();
// Clears the whole window to the colour.
void ofBackground(const ofColor& color);
void ofBackground(int gray);
// Whether ofBackground has cleared the window since the frame began. A frame the window system
// asks to repeat is drawn without an update, so what the update clears may still be there.
bool ofIsFrameCleared();
// Called by the window as each frame begins, before the update.
void ofBeginFrame();

void ofFill();
void ofNoFill();
// Whether shapes are drawn filled (else as outlines).
bool ofGetFill();
void ofSetLineWidth(float width);
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
bool ofGetAlphaBlending();

void ofRect(float x, float y, float width, float height);
void ofLine(float x1, float y1, float x2, float y2);
// A disc when fill is on, a ring of the line width when it is off; round at any radius.
void ofCircle(float x, float y, float radius);

// A shape through the vertices given between begin and end. Filled, the outline may be concave
// or cross itself: it is filled by the odd winding rule. Unfilled, it is a line through the
// vertices, back to the first one when closed.
void ofBeginShape();
void ofVertex(float x, float y);
void ofEndShape(bool close = false);

// Transforms of everything drawn after them, saved and restored in nested pairs.
// Draws in window pixels of the viewport, bottom row first as glReadPixels counts them, whatever
// transform the drawing uses, until ofEndWindowPixels puts the transform back.
void ofBeginWindowPixels();
void ofEndWindowPixels();
void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);
void ofScale(float x, float y, float z = 1);

// Antialiased lines; they show their soft edges where alpha blending is on.
void ofEnableSmoothing();
bool ofGetSmoothing();
// Textures here are always 2D textures of any size, addressed over their content: there is no
// rectangle-texture mode to leave, and no edge correction to switch off.
void ofDisableArbTex();
void ofDisableTextureEdgeHack();

// Text in the 8x13 bitmap font; (x, y) is the start of the first line's baseline, and each
// further line ("\n") goes 13 pixels lower. Drawn wherever it lands, also partly off screen.
void ofDrawBitmapString(const std::string& text, float x, float y);

// Saves and restores colour, fill, line width and blending.
void ofPushStyle();
void ofPopStyle();
