/*
 * Keeps one 8-bit three-channel picture in a cv::Mat, whose pixels are copied on copy, on
 * assignment and by setFromPixels.
 */
#include "ofxCvColorImage.h"

ofxCvColorImage::ofxCvColorImage(const ofxCvColorImage& other) : mat(other.mat.clone()) {}

ofxCvColorImage& ofxCvColorImage::operator=(const ofxCvColorImage& other) {
    if (this != &other)
        other.mat.copyTo(mat);
    return *this;
}

void ofxCvColorImage::allocate(int width, int height) {
    mat.create(height, width, CV_8UC3);
}

void ofxCvColorImage::setFromPixels(const unsigned char* pixels, int width, int height) {
    allocate(width, height);
    // The header only points at the caller's buffer, with rows packed at width * 3 bytes, and
    // copyTo then fills mat from it.
    cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels)).copyTo(mat);
}
