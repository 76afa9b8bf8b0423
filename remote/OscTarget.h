#pragma once

#include "platform/ofxOscSender.h"

#include <cstdint>
#include <memory>
#include <optional>

// One peer of the replicator's table. Guarded by the replicator's lock; the sender itself may
// be used without it (it is set up once, when the record is made, and never replaced). The
// sender is shared: whoever took it from the table keeps it alive after the record has gone.
struct OscTarget {
    std::shared_ptr<ofxOscSender> sender = std::make_shared<ofxOscSender>();
    std::optional<int64_t> lastSeen; // ms on the program clock; empty until heard from
    bool answered = false;
    bool isControl = false;
    bool configured = false; // from the settings' "remote" list: kept for the whole run
    int64_t lastReply = -1;  // when this peer's discovery was last answered; -1 = never

    // Heard from after cutoff (now less the longest silence allowed). A peer never heard from
    // counts as heard at the program's start, so that the configured peers take what is
    // mirrored before they answer; the peer list shows it apart, as never seen.
    bool isLive(int64_t cutoff) const { return lastSeen ? *lastSeen > cutoff : cutoff < 0; }
};
