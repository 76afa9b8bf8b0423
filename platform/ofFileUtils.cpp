#include "ofFileUtils.h"

#include <filesystem>
#include <system_error>

namespace {
std::filesystem::path dataFolder() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("data") : executable.parent_path() / "data";
}
} // namespace

std::string ofToDataPath(const std::string& path) {
    if (std::filesystem::path(path).is_absolute())
        return path;
    static const std::filesystem::path folder = dataFolder();
    return (folder / path).string();
}
