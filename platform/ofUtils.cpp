/*
 * String splitting, trimming, searching and number parsing, with conversions held to the classic
 * locale.
 */
#include "ofUtils.h"

#include <cctype>
#include <climits>
#include <cstdlib>

std::vector<std::string> ofSplitString(const std::string& source, const std::string& delimiter,
                                       bool ignoreEmpty, bool trim) {
    std::vector<std::string> parts;
    // An empty delimiter would be found at start on every pass and start would never advance, so
    // the whole source becomes the one part.
    if (delimiter.empty()) {
        parts.push_back(trim ? ofTrim(source) : source);
        return parts;
    }
    size_t start = 0;
    while (true) {
        size_t end = source.find(delimiter, start);
        // With ",", "a,,b" gives "a", "" and "b", or "a" and "b" with ignoreEmpty; a trailing
        // delimiter yields a last empty part.
        std::string part = source.substr(start, end == std::string::npos ? end : end - start);
        if (trim)
            part = ofTrim(part);
        if (!ignoreEmpty || !part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + delimiter.size();
    }
    return parts;
}

std::string ofTrim(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

int ofToInt(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll itself saturates at the long long range, so "3000000000" reaches INT_MAX here.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double ofToDouble(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // A partly numeric text such as "1.5x" still gives 1.5; only text with no leading number fails
    // and gives 0.
    return in.fail() ? 0 : value;
}

float ofToFloat(const std::string& text) {
    return static_cast<float>(ofToDouble(text));
}

bool ofIsStringInString(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}
