#pragma once

#include <string>

// Removes the blanks and tabs at the start of text. A text made only of blanks and tabs is
// left as it is. Shared by the readers of line-based files (tuning files, command files).
void trimLeading(std::string& text);
// The text with each control character made a blank, so written into a line-based file it
// cannot add or break a line.
std::string oneLine(std::string text);
