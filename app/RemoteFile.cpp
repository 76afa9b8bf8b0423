#include "RemoteFile.h"

#include <filesystem>
#include <system_error>

std::string remoteFilePath(const std::string& folder, const std::string& name) {
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos)
        return "";
    std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path.string() : "";
}
