#include "ofxCvContourFinder.h"

#include "ofxCvGrayscaleImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {
// Where each outline stands in the two-level order (outer outlines, each followed by its
// holes) in which OpenCV's two-level search lists the outlines of a picture, and whether it is
// a hole.
//
// That search finds each hole's outer outline by walking the outlines that share its border
// mark (an 8-bit picture has fewer than 128) and tracing them again: on a grainy photograph of
// hundreds of thousands of outlines the walk grows with the square of their number (minutes
// for 48 megapixels). The flat list holds the same outlines with the same points, last found
// first. A hole belongs to the outer outline of its 8-connected white region, and that outline
// is the first one found in the region (the scan meets the region at its top left pixel, on
// its outer border): labelling the regions once gives both, in time linear in the pixels.
struct OutlineOrder {
    // Outer outlines: their own index in the flat list and -1; holes: their outer outline's
    // index and their own. Sorted as pairs, these give the two-level order.
    int group = 0;
    int member = -1;
    bool hole() const { return member >= 0; }
    bool operator<(const OutlineOrder& o) const {
        return std::tie(group, member) < std::tie(o.group, o.member);
    }
};

std::vector<OutlineOrder> outlineOrder(const cv::Mat& image,
                                       const std::vector<std::vector<cv::Point>>& contours) {
    cv::Mat regions;
    int regionCount = cv::connectedComponents(image, regions, 8, CV_32S);
    std::vector<int> outerOf(static_cast<size_t>(regionCount), -1);
    std::vector<OutlineOrder> order(contours.size());
    // In the order found, which is the flat list backwards.
    for (size_t i = contours.size(); i-- > 0;) {
        int& outer = outerOf[static_cast<size_t>(regions.at<int>(contours[i].front()))];
        if (outer < 0) {
            outer = static_cast<int>(i);
            order[i] = {outer, -1};
        } else {
            order[i] = {outer, static_cast<int>(i)};
        }
    }
    return order;
}
} // namespace

int ofxCvContourFinder::findContours(const ofxCvGrayscaleImage& input, int minArea, int maxArea,
                                     int nConsidered, bool findHoles, bool useApproximation) {
    reset();
    const cv::Mat& image = input.getCvImage();
    if (image.empty() || nConsidered <= 0)
        return 0;

    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(image, contours, findHoles ? cv::RETR_LIST : cv::RETR_EXTERNAL,
                     useApproximation ? cv::CHAIN_APPROX_SIMPLE : cv::CHAIN_APPROX_NONE);
    std::vector<OutlineOrder> order;
    if (findHoles)
        order = outlineOrder(image, contours);
    else
        for (size_t i = 0; i < contours.size(); i++)
            order.push_back({static_cast<int>(i), -1});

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
    // Largest first, equal areas in the two-level order.
    std::sort(kept.begin(), kept.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.area != b.area)
            return a.area > b.area;
        return order[a.index] < order[b.index];
    });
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
        blob.hole = order[c.index].hole();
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
