#include "ofxCvColorImage.h"

void ofxCvColorImage::allocate(int width, int height) {
    mat.create(height, width, CV_8UC3);
}

void ofxCvColorImage::setFromPixels(const unsigned char* pixels, int width, int height) {
    allocate(width, height);
    cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels)).copyTo(mat);
}
