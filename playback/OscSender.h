#pragma once

#include "platform/ofxIniSettings.h"
#include "platform/ofxOscMessage.h"
#include "platform/ofxOscSender.h"

#include <list>

// The OSC output: the receivers listed in "oscHosts" (host:port;host:port;...), each sent
// every message; one whose host is not found is reported and left out.
//
// Threads: init runs once on the main thread at start-up; sendMessage is then called from any
// thread without a lock (the host list no longer changes, and each host sender builds every
// message in a buffer of its own).
class OscSender {
public:
    OscSender() = default;
    virtual ~OscSender();
    OscSender(const OscSender&) = delete;
    OscSender& operator=(const OscSender&) = delete;

    void init(ofxIniSettings& settings);
    // Sends message to every host in list order; nothing without hosts.
    void sendMessage(ofxOscMessage& message);

    std::list<ofxOscSender*> hosts;
};
