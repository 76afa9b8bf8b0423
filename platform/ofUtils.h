#pragma once

#include <locale>
#include <sstream>
#include <string>
#include <vector>

// String helpers. All conversions use the classic "C" rules whatever the user's locale.

std::vector<std::string> ofSplitString(const std::string& source, const std::string& delimiter,
                                       bool ignoreEmpty = false, bool trim = false);
std::string ofTrim(const std::string& text);
// Leading decimal integer of the text (after blanks), 0 when there is none; saturates at the
// int range.
int ofToInt(const std::string& text);
// Leading decimal number of the text (after blanks), 0 when there is none.
float ofToFloat(const std::string& text);
double ofToDouble(const std::string& text);
bool ofIsStringInString(const std::string& haystack, const std::string& needle);

template <typename T> std::string ofToString(const T& value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

template <typename T> std::string ofToString(const T& value, int precision) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(precision);
    out << value;
    return out.str();
}
