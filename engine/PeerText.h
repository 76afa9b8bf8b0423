#pragma once

#include <cstddef>
#include <string>

// Text from outside the program (the network, keys of any source), made safe to print on the
// console or the info line: each control character (below 32, 127, and the C1 controls) and
// each byte that is no part of a whole UTF-8 character is written as \xNN, and
// a text longer than maxLength characters once escaped is cut there and ends in "...". Any
// thread.
constexpr size_t maxPeerText = 80;
std::string peerText(const std::string& text, size_t maxLength = maxPeerText);
