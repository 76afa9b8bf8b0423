#include "ofFileUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
std::filesystem::path dataFolder() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("data") : executable.parent_path() / "data";
}

// What mkstemp puts after the name: six letters or digits.
constexpr size_t temporaryLetters = 6;
const char temporarySuffix[] = ".XXXXXX";
// A temporary file that changed this recently may still be written.
constexpr time_t abandonedAfterSeconds = 60;

// The target name of a temporary file's name; empty when the name is no temporary name.
std::string targetOf(const std::string& name) {
    size_t dot = name.size() - std::min(name.size(), temporaryLetters + 1);
    if (dot == 0 || name[dot] != '.')
        return {};
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return {};
    return name.substr(0, dot);
}

// Removes a regular file that has not changed for a while and that no writer holds locked.
void removeIfAbandoned(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        std::time(nullptr) - status.st_mtime >= abandonedAfterSeconds &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
        unlink(path.c_str());
    close(fd);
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
    std::string temporary = path + temporarySuffix;
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // Held until the file is renamed or removed, so that no clearing of leftovers takes it; a
    // file system without locks still gets the file written.
    (void)flock(fd, LOCK_EX);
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

void ofRemoveLeftoverTemporaries(const std::string& folder,
                                 const std::function<bool(const std::string&)>& isTarget) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        std::string target = targetOf(name);
        if (!target.empty() && isTarget(target))
            removeIfAbandoned(entry->path().string());
    }
}
