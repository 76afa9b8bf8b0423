#pragma once

#include "ofxCvBlob.h"

#include <vector>

class ofxCvGrayscaleImage;

// Finds the outlines of the white regions of a grey picture. Not thread-safe: one caller at
// a time.
class ofxCvContourFinder {
public:
    // Keeps the outlines whose area lies strictly between minArea and maxArea, at most
    // nConsidered of them, largest first (equal areas in the order OpenCV lists them: with
    // holes, each outer outline followed by its holes). With findHoles the inner outlines of
    // holes count too; with useApproximation straight runs are reduced to their end points.
    // Takes time in proportion to the pixels and outlines. The input is left unchanged.
    // Returns the number kept.
    int findContours(const ofxCvGrayscaleImage& input, int minArea, int maxArea, int nConsidered,
                     bool findHoles, bool useApproximation = true);
    // Forgets the outlines of the last search.
    void reset();

    std::vector<ofxCvBlob> blobs;
    int nBlobs = 0;
};
