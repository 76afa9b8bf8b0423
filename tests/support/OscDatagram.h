#pragma once

#include "platform/ofxOscMessage.h"

#include <string>

// The message as one OSC datagram: plain, or alone in an immediate bundle.
std::string oscDatagram(const ofxOscMessage& message, bool inBundle = false);
// A message of one string argument.
ofxOscMessage oscText(const std::string& address, const std::string& text);
// A free UDP port of this host (free when asked; the caller binds it soon after).
int freeUdpPort();
