#include "ofFileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
std::filesystem::path dataFolder() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("data") : executable.parent_path() / "data";
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

std::string ofToDataPath(const std::string& path) {
    if (std::filesystem::path(path).is_absolute())
        return path;
    static const std::filesystem::path folder = dataFolder();
    return (folder / path).string();
}

bool ofReplaceFile(const std::string& path, const std::string& bytes) {
    struct stat original {};
    bool exists = stat(path.c_str(), &original) == 0;
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = fchmod(fd, exists ? (original.st_mode & 07777) : 0644) == 0;
    written = writeAll(fd, bytes) && written;
    written = fsync(fd) == 0 && written;
    written = close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
