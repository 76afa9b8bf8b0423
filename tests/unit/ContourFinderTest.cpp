/*
 * Checks ofxCvContourFinder and the grey and colour image wrappers against OpenCV itself.
 * findContours takes the picture, strict area limits, a maximum count and whether to keep holes,
 * with an optional sixth flag for approximation. It returns the number of blobs and fills both
 * nBlobs and blobs, largest area first. Small drawn pictures pin down areas, perimeters, boxes,
 * centroids and order. twoLevelSearch recomputes the expected outlines from cv::findContours and
 * compares them point by point on photos, noise and framed holes cut at four thresholds. The image
 * tests cover grey conversion weights, contrast stretching, strict thresholds and deep copies.
 */
#include "platform/ofxCvColorImage.h"
#include "platform/ofxCvContourFinder.h"
#include "platform/ofxCvGrayscaleImage.h"
#include "support/BigPhoto.h"
#include "support/PictureFolder.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {
// A grey picture with filled white rectangles (x, y, w, h) on black.
ofxCvGrayscaleImage picture(int w, int h, const std::vector<cv::Rect>& rects) {
    // The pixels are cleared after allocating so that only the drawn rectangles are white.
    ofxCvGrayscaleImage grey;
    grey.allocate(w, h);
    grey.getCvImage().setTo(0);
    // A w x h rectangle covers pixels x..x+w-1, so its outline runs from (x, y) to (x+w-1, y+h-1)
    // and encloses (w-1)(h-1).
    for (const cv::Rect& r : rects)
        cv::rectangle(grey.getCvImage(), r, cv::Scalar(255), cv::FILLED);
    return grey;
}

// The area 16 must lie strictly between the limits. 15..17 finds it, 16..17 does not because 16 is
// not above 16, and 15..16 does not because 16 is not below 16.
TEST(ContourFinder, AreaLimitsAreStrict) {
    // A filled 5 x 5 square has the outline (0,0)-(4,4): area 16.
    ofxCvGrayscaleImage grey = picture(20, 20, {{3, 3, 5, 5}});
    const struct {
        int minArea, maxArea, found;
    } cases[] = {{15, 17, 1}, {16, 17, 0}, {15, 16, 0}, {0, 1000, 1}};
    ofxCvContourFinder cf;
    for (const auto& c : cases) {
        EXPECT_EQ(cf.findContours(grey, c.minArea, c.maxArea, 10, true), c.found)
            << c.minArea << ".." << c.maxArea;
        // The returned count, nBlobs and the size of blobs all agree on every call.
        EXPECT_EQ(cf.nBlobs, c.found);
        EXPECT_EQ(static_cast<int>(cf.blobs.size()), c.found);
    }
}

TEST(ContourFinder, BlobHasPointsBoxCentroidAndArea) {
    ofxCvGrayscaleImage grey = picture(40, 30, {{10, 5, 11, 7}});
    ofxCvContourFinder cf;
    ASSERT_EQ(cf.findContours(grey, 1, 1000, 10, false), 1);
    const ofxCvBlob& blob = cf.blobs[0];
    EXPECT_FLOAT_EQ(blob.area, 60); // 10 x 6 between the outline's corners
    // The perimeter of the 10 x 6 outline is 2 (10 + 6) = 32.
    EXPECT_FLOAT_EQ(blob.length, 32);
    // The box counts pixels inclusively, so it keeps the drawn 11 x 7 size rather than the
    // outline's 10 x 6.
    EXPECT_EQ(blob.boundingRect, ofRectangle(10, 5, 11, 7));
    // The centroid is the middle of x 10..20 and y 5..11, which is (15, 8).
    EXPECT_FLOAT_EQ(blob.centroid.x, 15);
    EXPECT_FLOAT_EQ(blob.centroid.y, 8);
    EXPECT_FALSE(blob.hole);
    ASSERT_EQ(blob.nPts, 4); // approximation keeps the corners only
    std::vector<ofPoint> corners(blob.pts.begin(), blob.pts.end());
    for (const ofPoint& corner : {ofPoint(10, 5), ofPoint(20, 5), ofPoint(20, 11), ofPoint(10, 11)})
        EXPECT_NE(std::find(corners.begin(), corners.end(), corner), corners.end());

    // A sixth argument of false turns the approximation off, so every outline pixel is kept.
    ASSERT_EQ(cf.findContours(grey, 1, 1000, 10, false, false), 1);
    EXPECT_EQ(cf.blobs[0].nPts, 32); // every outline pixel
}

TEST(ContourFinder, HolesAreFoundAndFlagged) {
    ofxCvGrayscaleImage grey = picture(60, 60, {{10, 10, 40, 40}});
    // Blacking out a 20 x 20 square inside the 40 x 40 one leaves a white frame with one hole.
    cv::rectangle(grey.getCvImage(), cv::Rect(20, 20, 20, 20), cv::Scalar(0), cv::FILLED);
    ofxCvContourFinder cf;
    // With holes kept there are two outlines: the frame and its hole.
    ASSERT_EQ(cf.findContours(grey, 10, 3000, 10, true), 2);
    EXPECT_FALSE(cf.blobs[0].hole); // the outer outline is the larger
    EXPECT_EQ(cf.blobs[0].boundingRect, ofRectangle(10, 10, 40, 40));
    EXPECT_TRUE(cf.blobs[1].hole);
    EXPECT_GT(cf.blobs[1].area, 300);
    EXPECT_LT(cf.blobs[1].area, cf.blobs[0].area);

    // With holes dropped, only the outer outline remains.
    ASSERT_EQ(cf.findContours(grey, 10, 3000, 10, false), 1);
    EXPECT_FALSE(cf.blobs[0].hole);
}

TEST(ContourFinder, LargestFirstKeepsFoundOrderForEqualAreasAndLimitsCount) {
    // Sizes 6, 9, 6, 12, 6 (outline areas 25, 64, 25, 121, 25) in a row.
    ofxCvGrayscaleImage grey = picture(
        100, 30, {{2, 2, 6, 6}, {12, 2, 9, 9}, {26, 2, 6, 6}, {40, 2, 12, 12}, {60, 2, 6, 6}});
    // The order OpenCV itself finds them in decides among equals.
    std::vector<std::vector<cv::Point>> raw;
    std::vector<cv::Vec4i> hierarchy;
    // RETR_CCOMP lists outer outlines and holes as two levels, the same search the finder is
    // compared with below.
    cv::findContours(grey.getCvImage().clone(), raw, hierarchy, cv::RETR_CCOMP,
                     cv::CHAIN_APPROX_SIMPLE);
    std::vector<float> smallXInFoundOrder;
    // Only the three 6 x 6 squares have the outline area 5 x 5 = 25.
    for (const auto& c : raw)
        if (cv::contourArea(c) == 25)
            smallXInFoundOrder.push_back(static_cast<float>(cv::boundingRect(c).x));
    ASSERT_EQ(smallXInFoundOrder.size(), 3u);

    ofxCvContourFinder cf;
    ASSERT_EQ(cf.findContours(grey, 10, 1000, 10, true), 5);
    std::vector<float> areas, smallX;
    for (const ofxCvBlob& b : cf.blobs) {
        areas.push_back(b.area);
        if (b.area == 25)
            smallX.push_back(b.boundingRect.x);
    }
    // The sort is by area descending, and the three equal areas follow the larger ones.
    EXPECT_EQ(areas, (std::vector<float>{121, 64, 25, 25, 25}));
    // Equal areas keep the order OpenCV found them in, which needs a stable sort.
    EXPECT_EQ(smallX, smallXInFoundOrder);

    // A count of 3 truncates after sorting, leaving 121, 64 and the first 25 in found order.
    ASSERT_EQ(cf.findContours(grey, 10, 1000, 3, true), 3);
    EXPECT_EQ(cf.blobs[0].area, 121);
    EXPECT_EQ(cf.blobs[2].boundingRect.x, smallXInFoundOrder[0]);
    // A count of 0 keeps nothing.
    EXPECT_EQ(cf.findContours(grey, 10, 1000, 0, true), 0);
}

// An outline as OpenCV's own two-level search (outer outlines and holes) lists it.
struct Outline {
    std::vector<cv::Point> points;
    double area;
    bool hole;
};

// The outlines the finder is to keep, chosen from those of OpenCV's two-level search: the
// largest first, equal areas in that search's order, at most count of them.
std::vector<Outline> twoLevelSearch(const cv::Mat& binary, int minArea, int maxArea, size_t count) {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // The search runs on a copy so that binary stays as given.
    cv::findContours(binary.clone(), contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Outline> kept;
    for (size_t i = 0; i < contours.size(); i++) {
        // fabs keeps the area non-negative whatever the outline's direction.
        double area = std::fabs(cv::contourArea(contours[i]));
        // The bounds are strict, matching the finder's limits tested above.
        if (area > minArea && area < maxArea)
            kept.push_back({contours[i], area, hierarchy[i][3] >= 0});
    }
    // stable_sort keeps OpenCV's order among equal areas, which the finder is required to match.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Outline& a, const Outline& b) { return a.area > b.area; });
    // count is at most INT_MAX from the callers, so min keeps the list as is when it is shorter.
    kept.resize(std::min(kept.size(), count));
    return kept;
}

// Grey pictures of many outlines, holes and equal areas, each cut at several thresholds.
std::vector<std::pair<std::string, cv::Mat>> binaryPictures() {
    std::vector<std::pair<std::string, cv::Mat>> greys;
    PictureFolder folder;
    // The photo is written to and read back from the temporary folder, so it passes through the
    // JPEG codec.
    writeBigPhoto(folder.path("photo.jpg"), 800, 600);
    cv::Mat photo = cv::imread(folder.path("photo.jpg"), cv::IMREAD_GRAYSCALE);
    // Stretching to 0..255 lets the four thresholds below cut across the photo's whole range.
    cv::normalize(photo, photo, 0, 255, cv::NORM_MINMAX);
    greys.emplace_back("grainy photo", photo);

    cv::Mat speckle(150, 200, CV_8UC1);
    // A fixed seed makes the noise, and so the expected outlines, the same on every run.
    cv::RNG rng(7);
    rng.fill(speckle, cv::RNG::UNIFORM, 0, 256);
    greys.emplace_back("speckle", speckle);

    // Frames whose 4 x 5 holes have the outline area (28) of the solid 5 x 8 bars between them,
    // and a frame of two such holes: equal areas among outer outlines and holes.
    cv::Mat frames(60, 160, CV_8UC1, cv::Scalar(0));
    for (int x : {5, 45, 85}) {
        cv::rectangle(frames, cv::Rect(x, 10, 12, 13), cv::Scalar(255), cv::FILLED);
        cv::rectangle(frames, cv::Rect(x + 4, 14, 4, 5), cv::Scalar(0), cv::FILLED);
        // x / 20 shifts each bar down by a different amount: 12, 14 and 16 for x = 5, 45 and 85.
        cv::rectangle(frames, cv::Rect(x + 20, 12 + x / 20, 5, 8), cv::Scalar(200), cv::FILLED);
    }
    // A wider frame with two holes, so that one outer outline owns several holes.
    cv::rectangle(frames, cv::Rect(125, 5, 30, 13), cv::Scalar(255), cv::FILLED);
    for (int x : {129, 141})
        cv::rectangle(frames, cv::Rect(x, 9, 4, 5), cv::Scalar(0), cv::FILLED);
    greys.emplace_back("frames", frames);

    std::vector<std::pair<std::string, cv::Mat>> binaries;
    for (const auto& [name, grey] : greys) {
        for (int t = 1; t <= 4; t++) {
            cv::Mat binary;
            // THRESH_BINARY keeps pixels strictly above 51 t, giving cuts at 51, 102, 153 and 204.
            cv::threshold(grey, binary, 51 * t, 255, cv::THRESH_BINARY);
            binaries.emplace_back(name + " above " + std::to_string(51 * t), binary);
        }
    }
    return binaries;
}

TEST(ContourFinder, KeepsTheOutlinesAndOrderOfTheTwoLevelSearch) {
    ofxCvContourFinder cf;
    for (const auto& [name, binary] : binaryPictures()) {
        ofxCvGrayscaleImage grey;
        // The binary matrix is set straight into the wrapper, skipping any allocation or
        // conversion.
        grey.getCvImage() = binary.clone();
        const struct {
            int minArea, maxArea, count;
        } choices[] = {{10, binary.cols * binary.rows / 2, 10}, {0, INT_MAX, INT_MAX}};
        for (const auto& choice : choices) {
            std::vector<Outline> expected =
                twoLevelSearch(binary, choice.minArea, choice.maxArea, choice.count);
            SCOPED_TRACE(name + ", " + std::to_string(expected.size()) + " outlines");
            // The counts must match before the blobs are indexed below, hence ASSERT.
            ASSERT_EQ(cf.findContours(grey, choice.minArea, choice.maxArea, choice.count, true),
                      static_cast<int>(expected.size()));
            size_t holes = 0;
            for (size_t i = 0; i < expected.size(); i++) {
                const ofxCvBlob& blob = cf.blobs[i];
                std::vector<cv::Point> points;
                for (const ofPoint& p : blob.pts)
                    points.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
                ASSERT_EQ(points, expected[i].points) << "outline " << i;
                // The area is compared exactly, so the finder must compute it as OpenCV does and
                // only narrow it to float.
                ASSERT_EQ(blob.area, static_cast<float>(expected[i].area)) << "outline " << i;
                ASSERT_EQ(blob.hole, expected[i].hole) << "outline " << i;
                holes += blob.hole;
            }
            // Each picture has holes among the outlines compared in full.
            if (choice.count == INT_MAX) {
                EXPECT_GT(holes, 0u);
            }
        }
    }
}

TEST(ContourFinder, InputIsLeftUnchangedAndResetForgets) {
    ofxCvGrayscaleImage grey = picture(50, 50, {{5, 5, 10, 10}, {25, 25, 20, 8}});
    cv::Mat before = grey.getCvImage().clone();
    ofxCvContourFinder cf;
    ASSERT_EQ(cf.findContours(grey, 10, 2000, 10, true), 2);
    // findContours must not alter the picture it is given.
    EXPECT_EQ(cv::countNonZero(before != grey.getCvImage()), 0);
    cf.reset();
    EXPECT_EQ(cf.nBlobs, 0);
    EXPECT_TRUE(cf.blobs.empty());

    // A wrapper that was never allocated gives no blobs and must not fail.
    ofxCvGrayscaleImage empty;
    EXPECT_EQ(cf.findContours(empty, 10, 2000, 10, true), 0);
}

TEST(CvImages, GreyConversionStretchAndThreshold) {
    // RGB pixels: red 100, green 100, blue 100, and a mid grey.
    const unsigned char rgb[] = {100, 0, 0, 0, 100, 0, 0, 0, 100, 50, 50, 50};
    ofxCvColorImage color;
    color.setFromPixels(rgb, 4, 1);
    EXPECT_EQ(color.getWidth(), 4);
    ofxCvGrayscaleImage grey;
    grey = color;
    ASSERT_EQ(grey.getWidth(), 4);
    const cv::Mat& g = grey.getCvImage();
    // 0.299 R + 0.587 G + 0.114 B, as red comes first in the colour picture.
    EXPECT_EQ(g.at<uchar>(0, 0), 30);
    EXPECT_EQ(g.at<uchar>(0, 1), 59);
    EXPECT_EQ(g.at<uchar>(0, 2), 11);
    EXPECT_EQ(g.at<uchar>(0, 3), 50);

    // The stretch maps the lowest value, 11, to 0 and the highest, 59, to 255.
    grey.contrastStretch();
    EXPECT_EQ(g.at<uchar>(0, 2), 0);
    EXPECT_EQ(g.at<uchar>(0, 1), 255);

    // The threshold is the pixel's own value after the stretch, checking that equality falls below
    // it.
    grey.threshold(g.at<uchar>(0, 0));
    EXPECT_EQ(g.at<uchar>(0, 0), 0); // equal is not above
    EXPECT_EQ(g.at<uchar>(0, 1), 255);
    EXPECT_EQ(g.at<uchar>(0, 3), 255);

    ofxCvGrayscaleImage flat;
    flat.allocate(3, 3);
    flat.getCvImage().setTo(90);
    // A picture with no spread of values stretches to all zeros.
    flat.contrastStretch();
    EXPECT_EQ(cv::countNonZero(flat.getCvImage()), 0);
}
// Both the copy constructor and assignment must copy pixels, so thresholding a copy leaves the
// source at 10 and 200.
TEST(CvImages, CopiesOwnTheirPixels) {
    ofxCvGrayscaleImage grey;
    grey.allocate(2, 1);
    grey.getCvImage().at<uchar>(0, 0) = 10;
    grey.getCvImage().at<uchar>(0, 1) = 200;
    ofxCvGrayscaleImage assigned;
    assigned = grey;
    ofxCvGrayscaleImage constructed(grey);
    assigned.threshold(100);
    constructed.threshold(100);
    EXPECT_EQ(grey.getCvImage().at<uchar>(0, 0), 10);
    EXPECT_EQ(grey.getCvImage().at<uchar>(0, 1), 200);
    EXPECT_EQ(assigned.getCvImage().at<uchar>(0, 1), 255);

    const unsigned char rgb[] = {1, 2, 3};
    ofxCvColorImage color;
    color.setFromPixels(rgb, 1, 1);
    // A colour copy must own its pixels too, so clearing it leaves the source's (1, 2, 3).
    ofxCvColorImage copy(color);
    copy.getCvImage().setTo(0);
    EXPECT_EQ(color.getCvImage().at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
}
// setFromColorPixels must give exactly what converting through a colour image gives.
TEST(CvImages, GreyStraightFromPixelsAndThresholdFromSource) {
    const unsigned char rgb[] = {100, 0, 0, 0, 100, 0, 0, 0, 100, 50, 50, 50};
    ofxCvColorImage color;
    color.setFromPixels(rgb, 2, 2);
    ofxCvGrayscaleImage viaColor, direct;
    viaColor = color;
    direct.setFromColorPixels(rgb, 2, 2);
    ASSERT_EQ(direct.getWidth(), 2);
    ASSERT_EQ(direct.getHeight(), 2);
    EXPECT_EQ(cv::countNonZero(direct.getCvImage() != viaColor.getCvImage()), 0);

    ofxCvGrayscaleImage binary;
    // The two-argument threshold writes into binary and leaves its source alone.
    binary.threshold(direct, 40);
    EXPECT_EQ(direct.getCvImage().at<uchar>(0, 1), 59); // the source stays as it was
    // On the 2 x 2 grey picture, 30 falls below 40, while 59 and 50 are above it.
    EXPECT_EQ(binary.getCvImage().at<uchar>(0, 0), 0);
    EXPECT_EQ(binary.getCvImage().at<uchar>(0, 1), 255);
    EXPECT_EQ(binary.getCvImage().at<uchar>(1, 1), 255);

    // Null pixels leave the image unallocated, and thresholding from an unallocated source leaves
    // the target unallocated as well.
    direct.setFromColorPixels(nullptr, 2, 2);
    EXPECT_FALSE(direct.bAllocated());
    binary.threshold(direct, 40);
    EXPECT_FALSE(binary.bAllocated());
}
} // namespace
