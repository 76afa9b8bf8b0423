#pragma once

#include <string>
#include <vector>

// Lists the files of one folder. Any thread, one instance per thread.
class ofDirectory {
public:
    // Keeps only files with this extension (no dot, any case); call before listDir.
    void allowExt(const std::string& extension);
    // Lists the folder (a relative path is taken in the data folder); the number of entries,
    // 0 when it cannot be read. With allowed extensions, only regular files that have one.
    std::size_t listDir(const std::string& path);
    // Names that are numbers (before the extension) first, by value, then the rest by name.
    void sort();
    std::size_t size() const { return names.size(); }
    std::string getName(std::size_t i) const { return names[i]; }
    std::string getPath(std::size_t i) const { return folder + "/" + names[i]; }

    // The order of sort: a strict weak order on file names.
    static bool comesBefore(const std::string& a, const std::string& b);

private:
    std::vector<std::string> extensions;
    std::string folder;
    std::vector<std::string> names;
};
