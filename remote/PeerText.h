#pragma once

#include <string>

// Text that came from the network, made safe to print on the console or the info line:
// control characters become \xNN and anything past maxPeerText characters becomes "...".
constexpr size_t maxPeerText = 64;
std::string peerText(const std::string& text);
