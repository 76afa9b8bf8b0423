#pragma once

#include "ofRectangle.h"
#include "ofVec3f.h"

#include <vector>

// One outline found by the contour finder, in picture pixels.
class ofxCvBlob {
public:
    float area = 0;   // enclosed area, always positive
    float length = 0; // perimeter of the closed outline
    ofRectangle boundingRect;
    ofPoint centroid;
    bool hole = false;        // the inner outline of a hole in a white region
    std::vector<ofPoint> pts; // whole pixel coordinates, z 0
    int nPts = 0;
};
