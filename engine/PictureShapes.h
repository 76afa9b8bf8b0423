#pragma once

#include "platform/ofColor.h"
#include "platform/ofRectangle.h"
#include "platform/ofVec3f.h"

#include <vector>

// One outline the analysis of a picture found: what its melody is made of.
struct PictureShape {
    int id = 0;
    std::vector<ofVec3f> points;
    ofRectangle rect;
    ofVec3f centroid;
    // The picture's colour at the centroid.
    ofColor color;
};

// What the analysis of a picture found, enough to make its melodies again without looking at
// the picture: its size, the number of ids handed out, and the outlines that make melodies, in
// the order of their melodies.
struct PictureShapes {
    int width = 0;
    int height = 0;
    int shapeCount = 0;
    std::vector<PictureShape> shapes;
};
