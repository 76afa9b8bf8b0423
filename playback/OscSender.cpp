#include "OscSender.h"

#include "platform/ofUtils.h"

#include <iostream>

OscSender::~OscSender() {
    for (ofxOscSender* host : hosts)
        delete host;
}

void OscSender::init(ofxIniSettings& settings) {
    for (const std::string& item : ofSplitString(settings.get("oscHosts", ""), ";", true, true)) {
        std::vector<std::string> parts = ofSplitString(item, ":", true, true);
        // No colon, more than one (IPv6), an empty part or port 0: not a host.
        if (parts.size() != 2 || ofToInt(parts[1]) == 0)
            continue;
        // A host that cannot be set up (one no name lookup finds) has said why, and is left out.
        auto* host = new ofxOscSender;
        if (!host->setup(parts[0], ofToInt(parts[1]))) {
            delete host;
            continue;
        }
        hosts.push_back(host);
        std::cout << "added OSC sender " << parts[0] << ":" << parts[1] << std::endl;
    }
}

void OscSender::sendMessage(ofxOscMessage& message) {
    for (ofxOscSender* host : hosts)
        host->sendMessage(message);
}
