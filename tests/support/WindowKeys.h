#pragma once

#include "support/OscTestReceiver.h"

#include <functional>
#include <string>
#include <vector>

// The id of the window of the program with that process id (other programs may show windows
// on the same display); empty when none shows within 20 s.
std::string findWindow(int pid);
// The window of the program with that process id once it has said "/te/start" to the receiver
// (within 30 s); empty when it does not start or shows no window.
std::string startedWindow(OscTestReceiver& receiver, int pid);
// The title of a window found by findWindow; otherwise, or when it cannot be read, what says
// why (for the failure message).
std::string windowTitle(const std::string& window);
// Presses the keys (xdotool names, blank-separated) in the window.
void press(const std::string& window, const std::string& keys);
// The next message that is wanted, within 20 s; every message until then goes into seen.
bool awaitMessage(OscTestReceiver& receiver, const std::function<bool(const ReceivedOsc&)>& wanted,
                  std::vector<ReceivedOsc>& seen);
// The next "/te/note/on" within 20 s; every message until then goes into seen.
bool awaitNoteOn(OscTestReceiver& receiver, std::vector<ReceivedOsc>& seen);
