#pragma once

#include "platform/ofxIniSettings.h"

#include <string>

class testApp;

// The OSC receiver, peer discovery and mirroring to peers. Until the network side is
// supported nothing is received and nothing is mirrored.
class Replicator {
public:
    void init(testApp* /*app*/, ofxIniSettings& /*settings*/) {}
    // Handles the OSC messages received since the last frame.
    void invoke() {}
    // Tells the live peers about a loaded picture or tuning.
    void image(const std::string& /*name*/) {}
    void scale(const std::string& /*name*/) {}

    // This host's own IPv4 address for the window title; a fallback when there is none.
    static std::string getThisIp();
};
