/*
 * Creates scratch folders and a test picture, and reads files back whole.
 */
#include "TempFolder.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string makeTempFolder(const std::string& config) {
    char folder[] = "/tmp/te-test-XXXXXX";
    // mkdtemp replaces the Xs in place with a unique suffix and creates the folder; the result is
    // empty on failure.
    if (!mkdtemp(folder))
        return {};
    if (!config.empty())
        std::ofstream(std::string(folder) + "/config.ini") << config;
    return folder;
}

void writeShapesPicture(const std::string& path) {
    // The picture is 400 wide and 300 high; OpenCV colours are given in blue, green, red order.
    cv::Mat picture(300, 400, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(picture, cv::Rect(40, 40, 100, 80), cv::Scalar(255, 160, 0), cv::FILLED);
    cv::circle(picture, cv::Point(260, 180), 70, cv::Scalar(90, 230, 60), cv::FILLED);
    cv::circle(picture, cv::Point(100, 220), 40, cv::Scalar(200, 200, 0), cv::FILLED);
    cv::imwrite(path, picture);
}

std::string readTextFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    // A file that did not open inserts nothing, so the text stays empty.
    text << file.rdbuf();
    return text.str();
}
