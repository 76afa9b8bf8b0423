/*
 * Draws ten filled shapes on a black 1250x800 colour picture and writes it to path. Each shape is
 * four nested layers of rising brightness, and the shape's index picks an ellipse, a rectangle or
 * a seven-point outline.
 */
#include "ShapesPicture.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace {
constexpr int shapes = 10; // seen at each of the analysis's four thresholds
} // namespace

void writeFortyShapes(const std::string& path) {
    cv::Mat picture(800, 1250, CV_8UC3, cv::Scalar(0, 0, 0));
    const int levels[] = {80, 130, 180, 240};
    for (int s = 0; s < shapes; ++s) {
        // Five shapes per row in two rows, 250 apart across and 400 down. Shape 7 is centred at
        // (625, 600).
        cv::Point centre(125 + 250 * (s % 5), 200 + 400 * (s / 5));
        // The tint runs from -30 to 24. It raises the first channel and lowers the third around
        // the grey level, so the shapes differ in hue.
        int tint = 6 * (s - 5);
        for (int l = 0; l < 4; ++l) {
            int v = levels[l];
            cv::Scalar colour(v + tint, v, v - tint);
            // The size shrinks 80, 63, 46, 29, so each brighter layer is drawn inside the one
            // before it.
            double size = 80 - 17 * l;
            switch (s % 3) {
            case 0:
                cv::ellipse(picture, centre, cv::Size(int(size), int(size * 1.5)), 15.0 * s, 0, 360,
                            colour, cv::FILLED);
                break;
            case 1:
                cv::rectangle(picture,
                              cv::Rect(centre.x - int(size), centre.y - int(size * 1.5),
                                       int(2 * size), int(3 * size)),
                              colour, cv::FILLED);
                break;
            default: {
                std::vector<cv::Point> outline;
                for (int k = 0; k < 7; ++k) {
                    // Adding s rotates each shape differently, and the alternating radii 1.3 and
                    // 1.0 give a spiked outline.
                    double angle = k * 2 * CV_PI / 7 + s;
                    double radius = size * (k % 2 ? 1.0 : 1.3);
                    outline.push_back(centre + cv::Point(int(radius * std::cos(angle)),
                                                         int(radius * std::sin(angle))));
                }
                cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{outline}, colour);
            }
            }
        }
    }
    cv::imwrite(path, picture);
}
