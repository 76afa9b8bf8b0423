#pragma once

#include <string>

// A new folder under /tmp; when config is not empty it holds a config.ini with that text.
std::string makeTempFolder(const std::string& config = "");
