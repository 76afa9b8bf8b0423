/*
 * Maps a peer's file name to a path in folder, refusing names with path parts and files whose link
 * target leaves the folder.
 */
#include "RemoteFile.h"

#include <filesystem>
#include <system_error>

namespace {
// Whether the file path names, after every symbolic link is followed, lies in folder or below.
bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::canonical(folder, error);
    if (error)
        return false;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        return false;
    std::filesystem::path inside = target.lexically_relative(base);
    // lexically_relative is empty when no relative path exists and starts with ".." when the
    // target is outside: base /a/b and target /a/c/x give ../c/x.
    return !inside.empty() && *inside.begin() != "..";
}
} // namespace

std::string remoteFilePath(const std::string& folder, const std::string& name) {
    // These text checks run before any disk access, so a name such as "x/../y" is refused before
    // it can reach canonical.
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos)
        return "";
    std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    // is_regular_file follows symbolic links, so a link to a folder or a missing file is refused
    // here.
    if (!std::filesystem::is_regular_file(path, error) || !staysInside(folder, path))
        return "";
    return path.string();
}
