#pragma once

#include <string>

// A new folder under /tmp; when config is not empty it holds a config.ini with that text.
std::string makeTempFolder(const std::string& config = "");

// Writes a picture of a few coloured shapes on black (blue and green, no red) to path; the
// analysis finds melodies in it.
void writeShapesPicture(const std::string& path);

// The whole text of a file; empty when it cannot be read.
std::string readTextFile(const std::string& path);
