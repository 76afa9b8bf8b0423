#pragma once

#include "platform/ofxOscSender.h"

#include <cstdint>
#include <memory>

// One peer of the replicator's table. Guarded by the replicator's lock; the sender itself may
// be used without it (it is set up once, when the record is made, and never replaced).
struct OscTarget {
    std::unique_ptr<ofxOscSender> sender = std::make_unique<ofxOscSender>();
    int64_t lastSeen = 0; // ms on the program clock; 0 = never heard from
    bool answered = false;
    bool isControl = false;
    int64_t lastReply = -1; // when this peer's discovery was last answered; -1 = never
};
