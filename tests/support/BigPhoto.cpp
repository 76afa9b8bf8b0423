/*
 * Builds the picture in OpenCV as a vertical gradient, then 400 shapes from a fixed-seed
 * generator, then Gaussian grain, and saves it at JPEG quality 90.
 */
#include "BigPhoto.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

void writeBigPhoto(const std::string& path, int width, int height) {
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        // level runs from 40 at the top to just under 220 at the bottom; the scalar is in OpenCV's
        // BGR order.
        int level = 40 + 180 * y / height;
        picture.row(y).setTo(cv::Scalar(255 - level, 200 - level / 2, level));
    }
    // A fixed seed makes every draw, and so the file, the same on each run.
    cv::RNG rng(20240611);
    int scale = std::min(width, height);
    for (int i = 0; i < 400; ++i) {
        cv::Scalar color(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        cv::Point centre(rng.uniform(0, width), rng.uniform(0, height));
        // Sizes run from a two-hundredth to a tenth of the shorter side: 15 to 300 pixels at 4000
        // x 3000.
        int size = rng.uniform(scale / 200, scale / 10);
        if (i % 2)
            cv::circle(picture, centre, size, color, cv::FILLED);
        else
            cv::rectangle(picture, cv::Rect(centre.x - size, centre.y - size / 2, 2 * size, size),
                          color, cv::FILLED);
    }
    // Grain is added in signed 16-bit so that negative noise does not wrap; converting back
    // saturates to 0..255.
    cv::Mat grain(height, width, CV_16SC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 9);
    cv::Mat grainy;
    picture.convertTo(grainy, CV_16SC3);
    grainy += grain;
    grainy.convertTo(picture, CV_8UC3);
    cv::imwrite(path, picture, {cv::IMWRITE_JPEG_QUALITY, 90});
}
