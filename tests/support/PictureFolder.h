#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A private temporary folder for pictures a test draws; removed with everything in it.
class PictureFolder {
public:
    PictureFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "te-pictures-XXXXXX");
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~PictureFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    // Writes the picture (BGR channel order, as OpenCV keeps it) and returns its path.
    std::string write(const std::string& name, const cv::Mat& picture) const {
        std::string path = (folder / name).string();
        if (!cv::imwrite(path, picture))
            throw std::runtime_error("cannot write " + path);
        return path;
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }

private:
    std::filesystem::path folder;
};
