#include "StringTrim.h"

void trimLeading(std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos)
        text.erase(0, first);
}
