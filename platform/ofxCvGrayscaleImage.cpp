#include "ofxCvGrayscaleImage.h"

#include "ofxCvColorImage.h"

#include <opencv2/imgproc.hpp>

ofxCvGrayscaleImage::ofxCvGrayscaleImage(const ofxCvGrayscaleImage& other)
    : mat(other.mat.clone()) {}

ofxCvGrayscaleImage& ofxCvGrayscaleImage::operator=(const ofxCvGrayscaleImage& other) {
    if (this != &other)
        other.mat.copyTo(mat);
    return *this;
}

void ofxCvGrayscaleImage::allocate(int width, int height) {
    mat.create(height, width, CV_8UC1);
}

ofxCvGrayscaleImage& ofxCvGrayscaleImage::operator=(const ofxCvColorImage& color) {
    if (color.bAllocated())
        cv::cvtColor(color.getCvImage(), mat, cv::COLOR_RGB2GRAY);
    else
        mat.release();
    return *this;
}

void ofxCvGrayscaleImage::contrastStretch() {
    if (!mat.empty())
        cv::normalize(mat, mat, 0, 255, cv::NORM_MINMAX);
}

void ofxCvGrayscaleImage::threshold(int value, bool invert) {
    if (!mat.empty())
        cv::threshold(mat, mat, value, 255, invert ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY);
}
