#include "platform/ofImage.h"
#include "support/PictureFolder.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <fstream>

namespace {
// A 6 x 4 picture with one pure red, one green and one blue pixel on black.
cv::Mat primaries(int type) {
    cv::Mat bgr(4, 6, CV_8UC3, cv::Scalar(0, 0, 0));
    bgr.at<cv::Vec3b>(0, 0) = {0, 0, 255};
    bgr.at<cv::Vec3b>(1, 2) = {0, 255, 0};
    bgr.at<cv::Vec3b>(3, 5) = {255, 0, 0};
    if (type == CV_8UC4) {
        cv::Mat bgra;
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        return bgra;
    }
    if (type == CV_16UC3) {
        cv::Mat wide;
        bgr.convertTo(wide, CV_16UC3, 257);
        return wide;
    }
    return bgr;
}

TEST(Image, LoadsAnyDepthAndChannelsAsRgb) {
    PictureFolder folder;
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"rgb.png", CV_8UC3}, {"rgba.png", CV_8UC4}, {"deep.png", CV_16UC3}, {"rgb.bmp", CV_8UC3}};
    for (const auto& c : cases) {
        ofImage image;
        ASSERT_TRUE(image.loadImage(folder.write(c.name, primaries(c.type)))) << c.name;
        EXPECT_TRUE(image.isAllocated());
        EXPECT_EQ(image.getWidth(), 6);
        EXPECT_EQ(image.getHeight(), 4);
        EXPECT_EQ(image.getColor(0, 0), ofColor(255, 0, 0)) << c.name;
        EXPECT_EQ(image.getColor(2, 1), ofColor(0, 255, 0)) << c.name;
        EXPECT_EQ(image.getColor(5, 3), ofColor(0, 0, 255)) << c.name;
        const unsigned char* px = image.getPixels();
        EXPECT_EQ(px[0], 255); // red first
        EXPECT_EQ(px[(3 * 6 + 5) * 3 + 2], 255);
    }
}

TEST(Image, GreyPictureBecomesThreeEqualChannels) {
    PictureFolder folder;
    cv::Mat grey(2, 3, CV_8UC1, cv::Scalar(77));
    ofImage image;
    ASSERT_TRUE(image.loadImage(folder.write("grey.png", grey)));
    EXPECT_EQ(image.getColor(2, 1), ofColor(77, 77, 77));
}

TEST(Image, OutsideThePictureReadsBlack) {
    PictureFolder folder;
    ofImage image;
    ASSERT_TRUE(image.loadImage(folder.write("p.png", primaries(CV_8UC3))));
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {6, 0}, {0, 4}})
        EXPECT_EQ(image.getColor(x, y), ofColor(0, 0, 0));
}

TEST(Image, RefusesWhatItCannotLoad) {
    PictureFolder folder;
    std::ofstream(folder.path("garbage.png")) << "not a picture at all";
    std::ofstream(folder.path("empty.jpg"));
    const std::string paths[] = {folder.path("missing.png"), folder.path("garbage.png"),
                                 folder.path("empty.jpg"), folder.path(""), ""};
    for (const std::string& path : paths) {
        ofImage image;
        EXPECT_FALSE(image.loadImage(path)) << path;
        EXPECT_FALSE(image.isAllocated());
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getHeight(), 0);
        EXPECT_EQ(image.getPixels(), nullptr);
    }
}

TEST(Image, SidesAbove16384AreRefused) {
    PictureFolder folder;
    const struct {
        int width, height;
        bool loads;
    } cases[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    for (const auto& c : cases) {
        cv::Mat picture(c.height, c.width, CV_8UC1, cv::Scalar(0));
        ofImage image;
        EXPECT_EQ(image.loadImage(folder.write("side.png", picture)), c.loads)
            << c.width << "x" << c.height;
        EXPECT_EQ(image.getWidth(), c.loads ? c.width : 0);
    }
}

TEST(Image, FailedLoadDropsThePreviousPicture) {
    PictureFolder folder;
    ofImage image;
    ASSERT_TRUE(image.loadImage(folder.write("p.png", primaries(CV_8UC3))));
    EXPECT_FALSE(image.loadImage(folder.path("missing.png")));
    EXPECT_FALSE(image.isAllocated());
    EXPECT_EQ(image.getWidth(), 0);
}
} // namespace
