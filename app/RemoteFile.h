#pragma once

#include <string>

// The path of a file that a peer names in folder: only a bare name (no '/', no "..", not
// starting with '.') of a regular file there, also when reached through a symbolic link whose
// target lies in the folder or below; the empty string for any other name. Any thread.
std::string remoteFilePath(const std::string& folder, const std::string& name);
