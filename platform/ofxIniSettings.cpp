/*
 * Reads "key=value" lines from a file or a text into the keys map, with section prefixes, and
 * looks them up with typed getters. Each getter goes through find, which treats empty values as
 * absent, and reports unusable values through reportIgnored before it falls back to the default.
 * set changes keys and then, when outputFilename is set, rewrites that file through writeBack,
 * changing only the key's own line.
 */
#include "ofxIniSettings.h"

#include "ofConsole.h"
#include "ofFileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {
bool onlyBlanks(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    return *text == '\0';
}

bool holdsLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// A whole number written as the settings take one, within range.
bool wholeIn(const char* text, IntRange range, int& result) {
    // errno is cleared first because strtol only sets it on overflow, so ERANGE tells a clamped
    // result from a real one.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the text choose: "0x1F" is 31, "010" is 8 and "10" is 10. strtol skips leading
    // white space and onlyBlanks allows trailing spaces and tabs, so "12 " passes, while "12a" and
    // "" fail.
    long parsed = std::strtol(text, &end, 0);
    if (end == text || !onlyBlanks(end) || errno == ERANGE || parsed < range.lowest ||
        parsed > range.highest)
        return false;
    result = static_cast<int>(parsed);
    return true;
}

// The default as the report names it.
template <typename T> std::string shown(T value) {
    std::ostringstream out;
    // The classic locale keeps local separators and decimal marks out of the report. Doubles show
    // six significant digits, so 0.1234567 appears as 0.123457.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}
} // namespace

bool ofxIniSettings::load(const std::string& filename) {
    // A folder opens as if it were an empty file, and a pipe would wait for a writer.
    struct stat status {};
    bool found = stat(filename.c_str(), &status) == 0;
    if (found && !S_ISREG(status.st_mode)) {
        std::cout << "not a file: " << filename << std::endl;
        return false;
    }
    std::ifstream in;
    if (found)
        in.open(filename, std::ios::binary);
    if (!found || !in) {
        // Why the name gives no file: missing, or not to be read (permission, a loop of
        // symbolic links...).
        int error = errno;
        // errno comes from the failed stat, or from the open when the file was there; only ENOENT
        // is reported as missing.
        if (error == ENOENT)
            std::cout << "file not found: " << filename << std::endl;
        else
            std::cout << "cannot read " << filename << ": " << std::strerror(error) << std::endl;
        return false;
    }
    // section starts empty on each load, so keys above the first header are stored without a
    // prefix. A key that appears again overwrites the earlier value in keys.
    std::string section, line;
    while (std::getline(in, line))
        parseLine(line, section);
    return true;
}

void ofxIniSettings::parse(const std::string& text) {
    std::istringstream in(text);
    std::string section, line;
    while (std::getline(in, line))
        parseLine(line, section);
}

void ofxIniSettings::parseLine(std::string line, std::string& section) {
    // The carriage return of a CRLF line is dropped before anything else, so "[main]\r" still ends
    // in its bracket.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';')
        return;
    if (line[0] == '[') {
        // The first and last characters are dropped, whatever the last one is: "[main]" gives
        // "main", and a lone "[" gives the empty section, so later keys are stored without a
        // prefix again.
        section = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
        return;
    }
    // Only the first "=" splits, so "url=a=b" stores key "url" with value "a=b", and blanks on
    // either side stay part of the key or value.
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        std::cout << "ignored " << line << std::endl;
        return;
    }
    std::string key = line.substr(0, equals);
    if (!section.empty())
        key = section + "." + key;
    keys[key] = line.substr(equals + 1);
}

const std::string* ofxIniSettings::find(const std::string& key) const {
    auto it = keys.find(key);
    // An empty value counts as absent, so every getter returns its default for "key=" and reports
    // nothing.
    if (it == keys.end() || it->second.empty())
        return nullptr;
    return &it->second;
}

bool ofxIniSettings::has(const std::string& key) const {
    return find(key) != nullptr;
}

// The same report for every key, whatever made its value unusable.
void ofxIniSettings::reportIgnored(const std::string& key, const std::string& used) const {
    const std::string* value = find(key);
    ofConsoleOut() << "ignored " << key << "=" << (value ? *value : "") << ", using " << used
                   << std::endl;
}

int ofxIniSettings::get(const std::string& key, int defaultValue) const {
    // The default IntRange covers every int, so only text that is no whole number, or does not fit
    // an int, is refused.
    return get(key, defaultValue, IntRange());
}

int ofxIniSettings::get(const std::string& key, int defaultValue, IntRange range) const {
    const std::string* value = find(key);
    if (!value)
        return defaultValue;
    int parsed = 0;
    if (!wholeIn(value->c_str(), range, parsed)) {
        reportIgnored(key, shown(defaultValue));
        return defaultValue;
    }
    return parsed;
}

std::string ofxIniSettings::getList(const std::string& key, const std::string& defaultValue,
                                    const char* separators, IntRange each) const {
    const std::string* value = find(key);
    if (!value)
        return defaultValue;
    size_t at = 0;
    // Each pass skips a run of separators and takes the item up to the next one, so with
    // separators ", " the text "1, 2,,3" gives 1, 2 and 3. One bad item rejects the whole list.
    while ((at = value->find_first_not_of(separators, at)) != std::string::npos) {
        size_t end = std::min(value->find_first_of(separators, at), value->size());
        int item = 0;
        if (!wholeIn(value->substr(at, end - at).c_str(), each, item)) {
            reportIgnored(key, defaultValue);
            return defaultValue;
        }
        at = end;
    }
    // The text is returned as written, separators included, and only once every item has passed.
    return *value;
}

void ofxIniSettings::keepOrdered(const std::string& lowKey, int& low, int defaultLow,
                                 const std::string& highKey, int& high, int defaultHigh) const {
    if (low <= high)
        return;
    // An end that already equals its default is not reported. Example with defaults 1 and 10: 5
    // and 3 report both ends and become 1 and 10, while 1 and 0 report only high.
    if (low != defaultLow)
        reportIgnored(lowKey, shown(defaultLow));
    if (high != defaultHigh)
        reportIgnored(highKey, shown(defaultHigh));
    low = defaultLow;
    high = defaultHigh;
}

double ofxIniSettings::get(const std::string& key, double defaultValue) const {
    const std::string* value = find(key);
    if (!value)
        return defaultValue;
    std::istringstream in(*value);
    // The classic locale makes "." the decimal mark. >> skips leading white space and ws skips
    // trailing white space, but any other leftover, such as in "1.5x", fails the eof test.
    in.imbue(std::locale::classic());
    double parsed = 0;
    in >> parsed;
    if (in.fail() || !(in >> std::ws).eof()) {
        reportIgnored(key, shown(defaultValue));
        return defaultValue;
    }
    return parsed;
}

float ofxIniSettings::get(const std::string& key, float defaultValue) const {
    return static_cast<float>(get(key, static_cast<double>(defaultValue)));
}

bool ofxIniSettings::get(const std::string& key, bool defaultValue) const {
    const std::string* value = find(key);
    if (!value)
        return defaultValue;
    // Any other text, such as "yes", gives false and reports nothing.
    return *value == "true" || *value == "True" || *value == "TRUE" || *value == "1";
}

std::string ofxIniSettings::get(const std::string& key, const std::string& defaultValue) const {
    const std::string* value = find(key);
    return value ? *value : defaultValue;
}

std::string ofxIniSettings::get(const std::string& key, const char* defaultValue) const {
    return get(key, std::string(defaultValue));
}

bool ofxIniSettings::set(const std::string& key, const std::string& value) {
    // These are refused before anything changes, because an empty key, a line break, or "=" in the
    // key would write a line that reads back as something else. An "=" in the value is allowed,
    // since only the first one splits.
    if (key.empty() || holdsLineBreak(key) || holdsLineBreak(value) ||
        key.find('=') != std::string::npos) {
        std::cout << "setting not saved, it would break the file: " << key << std::endl;
        return false;
    }
    // keys is updated before the write, so a failed write leaves the new value in memory while set
    // returns false.
    keys[key] = value;
    return outputFilename.empty() || writeBack(key, value);
}

bool ofxIniSettings::writeBack(const std::string& key, const std::string& value) const {
    std::vector<std::string> lines;
    struct stat original {};
    // When stat fails the rewrite starts from no lines, so the file written holds only this entry.
    if (stat(outputFilename.c_str(), &original) == 0) {
        std::ifstream in(outputFilename, std::ios::binary);
        if (!in) {
            std::cout << "cannot read " << outputFilename << std::endl;
            return false;
        }
        std::string line;
        // getline removes only the "\n", so a CRLF line keeps its "\r" and is written back
        // unchanged.
        while (std::getline(in, line))
            lines.push_back(line);
    }

    std::string entry = key + "=" + value;
    bool replaced = false;
    size_t firstSection = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Only lines above the first section header are searched or changed.
        if (!line.empty() && line[0] == '[') {
            firstSection = i;
            break;
        }
        // The key must be followed directly by "=", so key "a" does not match "ab=1". Every
        // matching line is replaced, not only the first. set refuses an empty key, so a matching
        // line is never empty and back() has a character to read.
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            bool crlf = line.back() == '\r';
            lines[i] = entry + (crlf ? "\r" : "");
            replaced = true;
        }
    }
    if (!replaced)
        lines.insert(lines.begin() + static_cast<long>(firstSection), entry);

    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (!ofReplaceFile(outputFilename, text)) {
        std::cout << "cannot write " << outputFilename << std::endl;
        return false;
    }
    return true;
}

float ofxIniSettings::getIniFloat(const std::string& key, const char* defaultText) const {
    // atof gives 0 for text that is no number and reads "1.5abc" as 1.5.
    double value = std::atof(get(key, defaultText).c_str());
    // Beyond the float range the conversion is undefined; infinity is what it would give.
    if (std::fabs(value) > FLT_MAX)
        return std::copysign(INFINITY, value);
    // For example, "1e39" gives +infinity and "-1e39" gives -infinity, while "1e38" fits and is
    // narrowed.
    return static_cast<float>(value);
}
