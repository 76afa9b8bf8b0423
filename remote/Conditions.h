#pragma once

#include "platform/ofxIniSettings.h"

// The condition rules that let a paused melody play. No rules can be configured yet, so no
// melody has an active rule.
class Conditions {
public:
    virtual ~Conditions() = default;

    // Reads the rules of the configuration; none are supported yet.
    static void init(ofxIniSettings& /*settings*/) {}
    static bool isActive(int /*id*/) { return false; }
    // One byte as from the serial input; no rule reads it yet.
    static void handle(int /*byte*/) {}
};
