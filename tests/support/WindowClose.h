#pragma once

#include <string>

// Asks the window (an id as findWindow gives it) to close, as a window manager's close button
// does: the WM_DELETE_WINDOW message of the window manager protocols. False when the display
// could not be reached.
bool askWindowToClose(const std::string& window);
