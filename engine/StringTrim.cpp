/*
 * Trims leading blanks and tabs, and turns control characters into blanks so text stays on one
 * line.
 */
#include "StringTrim.h"

void trimLeading(std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos)
        text.erase(0, first);
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return text;
}
