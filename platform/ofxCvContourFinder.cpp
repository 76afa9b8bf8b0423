#include "ofxCvContourFinder.h"

#include "ofxCvGrayscaleImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

int ofxCvContourFinder::findContours(const ofxCvGrayscaleImage& input, int minArea, int maxArea,
                                     int nConsidered, bool findHoles, bool useApproximation) {
    reset();
    const cv::Mat& image = input.getCvImage();
    if (image.empty() || nConsidered <= 0)
        return 0;

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // The two-level hierarchy tells holes (which have a parent) from outer outlines.
    cv::findContours(image, contours, hierarchy, findHoles ? cv::RETR_CCOMP : cv::RETR_EXTERNAL,
                     useApproximation ? cv::CHAIN_APPROX_SIMPLE : cv::CHAIN_APPROX_NONE);

    struct Candidate {
        size_t index;
        double area;
    };
    std::vector<Candidate> kept;
    for (size_t i = 0; i < contours.size(); i++) {
        double area = std::fabs(cv::contourArea(contours[i]));
        if (area > minArea && area < maxArea)
            kept.push_back({i, area});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
    if (kept.size() > static_cast<size_t>(nConsidered))
        kept.resize(nConsidered);

    blobs.reserve(kept.size());
    for (const Candidate& c : kept) {
        const std::vector<cv::Point>& contour = contours[c.index];
        ofxCvBlob blob;
        blob.area = static_cast<float>(c.area);
        blob.length = static_cast<float>(cv::arcLength(contour, true));
        cv::Rect box = cv::boundingRect(contour);
        blob.boundingRect.set(box.x, box.y, box.width, box.height);
        cv::Moments m = cv::moments(contour);
        if (m.m00 != 0) {
            blob.centroid.set(static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00));
        } else {
            // An outline with no area (a line) has no moments centroid; take its mean point.
            cv::Scalar mean = cv::mean(contour);
            blob.centroid.set(static_cast<float>(mean[0]), static_cast<float>(mean[1]));
        }
        blob.hole = findHoles && hierarchy[c.index][3] >= 0;
        blob.pts.reserve(contour.size());
        for (const cv::Point& p : contour)
            blob.pts.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        blob.nPts = static_cast<int>(blob.pts.size());
        blobs.push_back(std::move(blob));
    }
    nBlobs = static_cast<int>(blobs.size());
    return nBlobs;
}

void ofxCvContourFinder::reset() {
    blobs.clear();
    nBlobs = 0;
}
