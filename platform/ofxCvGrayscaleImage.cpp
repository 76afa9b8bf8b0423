/*
 * Keeps one 8-bit single-channel picture in a cv::Mat, fills it from another grey picture, a
 * colour image or raw RGB pixels, and edits it in place. An empty source or a bad size releases
 * mat, so bAllocated turns false and no stale pixels are kept.
 */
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

void ofxCvGrayscaleImage::setFromColorPixels(const unsigned char* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) {
        mat.release();
        return;
    }
    // The header only points at the caller's buffer; cvtColor reads it and writes the grey result
    // into mat at width x height.
    cv::Mat rgb(height, width, CV_8UC3, const_cast<unsigned char*>(pixels));
    cv::cvtColor(rgb, mat, cv::COLOR_RGB2GRAY);
}

void ofxCvGrayscaleImage::contrastStretch() {
    if (!mat.empty())
        cv::normalize(mat, mat, 0, 255, cv::NORM_MINMAX);
}

void ofxCvGrayscaleImage::threshold(int value, bool invert) {
    // Uses this picture as its own source, which cv::threshold can do in place. With value 128, a
    // pixel of 129 becomes 255 and one of 128 becomes 0.
    threshold(*this, value, invert);
}

void ofxCvGrayscaleImage::threshold(const ofxCvGrayscaleImage& source, int value, bool invert) {
    if (source.mat.empty())
        mat.release();
    else
        cv::threshold(source.mat, mat, value, 255,
                      invert ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY);
}
