/*
 * Lists a folder into a vector of names, optionally filtered by lowercased extensions, and sorts
 * it so that whole-number names come first by value. Numbers are compared as digit strings without
 * leading zeros, so values of any length order correctly without parsing.
 */
#include "ofDirectory.h"

#include "ofFileUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The digits of a name whose part before the extension is a whole number, without leading
// zeros; empty for any other name.
std::string numberOf(const std::string& name) {
    // The stem ends at the first dot, so "007.png" gives "7", and an all-zero stem gives "0".
    std::string stem = name.substr(0, name.find('.'));
    if (stem.empty() ||
        !std::all_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isdigit(c); }))
        return "";
    std::size_t first = stem.find_first_not_of('0');
    return first == std::string::npos ? "0" : stem.substr(first);
}
} // namespace

void ofDirectory::allowExt(const std::string& extension) {
    extensions.push_back(lower(extension));
}

std::size_t ofDirectory::listDir(const std::string& path) {
    names.clear();
    folder = ofToDataPath(path);
    std::error_code error;
    // The error-code form ends the loop on any failure instead of throwing and keeps the names
    // read so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!extensions.empty()) {
            std::string ext = lower(it->path().extension().string());
            std::error_code kindError;
            // ext includes the dot, so a name with no extension or only a trailing dot is skipped;
            // an error while checking the kind counts as not a regular file.
            if (!it->is_regular_file(kindError) || ext.size() < 2 ||
                std::find(extensions.begin(), extensions.end(), ext.substr(1)) == extensions.end())
                continue;
        }
        names.push_back(name);
    }
    return names.size();
}

void ofDirectory::sort() {
    std::sort(names.begin(), names.end(), comesBefore);
}

bool ofDirectory::comesBefore(const std::string& a, const std::string& b) {
    std::string na = numberOf(a), nb = numberOf(b);
    // Exactly one of them is a number, and that one comes first.
    if (na.empty() != nb.empty())
        return !na.empty();
    if (!na.empty() && na != nb) {
        // Digit strings without leading zeros: the shorter is the smaller.
        if (na.size() != nb.size())
            return na.size() < nb.size();
        // At the same length, string order equals numeric order: "12" < "21".
        return na < nb;
    }
    // Equal numbers such as "7.png" and "007.png" fall back to full-name order, which keeps the
    // order strict.
    return a < b;
}
