#pragma once

#include <string>

// The path of a file in the data folder beside the executable ("data" next to it). An
// absolute path is returned unchanged. Any thread.
std::string ofToDataPath(const std::string& path);
