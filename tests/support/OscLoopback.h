#pragma once

#include "playback/OscSender.h"
#include "support/OscTestReceiver.h"

// The program's OSC sender aimed at a test receiver on 127.0.0.1; the sender's set-up lines
// are kept off the console.
struct OscLoopback {
    OscLoopback();

    OscTestReceiver receiver;
    OscSender sender;
};
