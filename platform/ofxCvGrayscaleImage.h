#pragma once

#include <opencv2/core.hpp>

class ofxCvColorImage;

// An 8-bit grey picture for OpenCV work.
class ofxCvGrayscaleImage {
public:
    ofxCvGrayscaleImage() = default;
    // Copies hold their own pixels, never share them.
    ofxCvGrayscaleImage(const ofxCvGrayscaleImage& other);
    ofxCvGrayscaleImage& operator=(const ofxCvGrayscaleImage& other);

    void allocate(int width, int height);
    // Converts a colour picture to grey (0.299 R + 0.587 G + 0.114 B) at its size.
    ofxCvGrayscaleImage& operator=(const ofxCvColorImage& color);
    // The same from width x height RGB pixels (rows of width * 3 bytes), which are only read:
    // no colour copy is made.
    void setFromColorPixels(const unsigned char* pixels, int width, int height);

    // Stretches the values so that the darkest pixel becomes 0 and the brightest 255; a
    // picture of one value becomes all 0.
    void contrastStretch();
    // Pixels above value become 255 and all others 0 (the other way round with invert).
    void threshold(int value, bool invert = false);
    // The same, taking the pixels from source (which stays as it is) at its size.
    void threshold(const ofxCvGrayscaleImage& source, int value, bool invert = false);

    bool bAllocated() const { return !mat.empty(); }
    int getWidth() const { return mat.cols; }
    int getHeight() const { return mat.rows; }
    cv::Mat& getCvImage() { return mat; }
    const cv::Mat& getCvImage() const { return mat; }

private:
    cv::Mat mat;
};
