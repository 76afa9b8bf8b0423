#pragma once

#include <string>

// Removes the blanks and tabs at the start of text. A text made only of blanks and tabs is
// left as it is. Shared by the readers of line-based files (tuning files, command files).
void trimLeading(std::string& text);
