#pragma once

#include <climits>
#include <map>
#include <string>

// The ends of what a whole-number setting can mean, both included.
struct IntRange {
    int lowest = INT_MIN;
    int highest = INT_MAX;
};

// The configuration file: "key=value" lines read once, looked up by full key name.
//
// Rules: a line starting "[" opens a section, and later keys are stored as "section.key";
// lines starting "#" or ";" are comments; a line is split at its first "=" and nothing is
// trimmed; a final carriage return is dropped. An empty value counts as absent. Integers take
// their base from the text ("0x" hexadecimal, a leading "0" octal); booleans are true only
// for "true", "True", "TRUE" and "1". A value that is not a number where one is asked for, or
// that lies outside the range asked for, is reported as "ignored key=value, using default"
// and the default is used.
class ofxIniSettings {
public:
    std::map<std::string, std::string> keys;

    // Reads the file, adding to the keys already held. A file that is not there prints
    // "file not found: " and its name and gives false; one that cannot be read prints "cannot
    // read ", its name and why (permission, a loop of symbolic links); a name that is no
    // regular file (a folder, a pipe) prints "not a file: " and its name.
    bool load(const std::string& filename);
    // Reads settings from text in the same form as a file.
    void parse(const std::string& text);

    bool has(const std::string& key) const;
    int get(const std::string& key, int defaultValue) const;
    // The key's whole number when it lies within range, else the default (reported).
    int get(const std::string& key, int defaultValue, IntRange range) const;
    float get(const std::string& key, float defaultValue) const;
    double get(const std::string& key, double defaultValue) const;
    bool get(const std::string& key, bool defaultValue) const;
    std::string get(const std::string& key, const std::string& defaultValue) const;
    std::string get(const std::string& key, const char* defaultValue) const;
    // The key's text (or defaultText) read as a float the way atof reads it: a text that is
    // no number gives 0.
    float getIniFloat(const std::string& key, const char* defaultText) const;
    // The key's list of whole numbers, separated by any run of the separator characters, when
    // each lies within range; else the default text (reported).
    std::string getList(const std::string& key, const std::string& defaultValue,
                        const char* separators, IntRange each) const;
    // low and high, read from lowKey and highKey, as the two ends of one range: when low lies
    // above high, both take their defaults, and each end set otherwise is reported.
    void keepOrdered(const std::string& lowKey, int& low, int defaultLow,
                     const std::string& highKey, int& high, int defaultHigh) const;

    // Where set() writes back; empty: nowhere.
    std::string outputFilename;
    // Sets a key of the loaded settings and writes it back into outputFilename: the key's line
    // is replaced where it stands (before the first section), or put before the first section;
    // every other line is kept. The file is replaced in one step (a temporary file, then a
    // rename). A key or value holding a line break is refused. False, reported, when the
    // setting was not made or not written.
    bool set(const std::string& key, const std::string& value);

private:
    void parseLine(std::string line, std::string& section);
    bool writeBack(const std::string& key, const std::string& value) const;
    const std::string* find(const std::string& key) const;
    void reportIgnored(const std::string& key, const std::string& used) const;
};
