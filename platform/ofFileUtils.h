#pragma once

#include <functional>
#include <string>

// The path of a file in the data folder beside the executable ("data" next to it). An
// absolute path is returned unchanged. Any thread.
std::string ofToDataPath(const std::string& path);

// Writes bytes to path in one step: into a new temporary file beside it, then renamed over
// it, so that a reader never sees half a file. A file that was there keeps its permission
// bits; a new one gets 0644. False when the file was not written: path is then as it was and
// no temporary file is left. Any thread.
bool ofReplaceFile(const std::string& path, const std::string& bytes);

// Removes the temporary files that writes of ofReplaceFile into folder left behind when they
// were killed half-way: files named by a name that isTarget accepts, a dot and the six letters
// or digits of a temporary name. A temporary file still being written stays: its writer holds
// it locked, and it changed within the last minute. Any thread.
void ofRemoveLeftoverTemporaries(const std::string& folder,
                                 const std::function<bool(const std::string&)>& isTarget);
