#pragma once

#include <opencv2/core.hpp>

// An 8-bit RGB picture for OpenCV work.
class ofxCvColorImage {
public:
    ofxCvColorImage() = default;
    // Copies hold their own pixels, never share them.
    ofxCvColorImage(const ofxCvColorImage& other);
    ofxCvColorImage& operator=(const ofxCvColorImage& other);

    void allocate(int width, int height);
    // Copies width x height RGB pixels (rows of width * 3 bytes); allocates to that size.
    void setFromPixels(const unsigned char* pixels, int width, int height);

    bool bAllocated() const { return !mat.empty(); }
    int getWidth() const { return mat.cols; }
    int getHeight() const { return mat.rows; }
    cv::Mat& getCvImage() { return mat; }
    const cv::Mat& getCvImage() const { return mat; }

private:
    cv::Mat mat;
};
