#include "support/DisplayForPrograms.h"

#include <cstdlib>

DisplayForPrograms::DisplayForPrograms(const std::string& display) {
    if (const char* old = std::getenv("DISPLAY"))
        previous = old;
    setenv("DISPLAY", display.c_str(), 1);
}

DisplayForPrograms::~DisplayForPrograms() {
    setenv("DISPLAY", previous.c_str(), 1);
}
