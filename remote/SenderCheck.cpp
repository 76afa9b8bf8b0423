#include "SenderCheck.h"

#include "NodeAddress.h"
#include "PeerText.h"
#include "platform/ofClock.h"
#include "platform/ofUtils.h"

#include <iostream>

void SenderCheck::allowList(const std::string& list) {
    for (const std::string& item : ofSplitString(list, ",", true, true)) {
        uint32_t address = 0;
        if (NodeAddress::parseIPv4(item, address))
            allow(address);
        else
            std::cout << "oscAllow: not an IPv4 address: " << item << std::endl;
    }
}

bool SenderCheck::accepts(const std::string& host, bool livePeer) {
    uint32_t address = 0;
    if (!NodeAddress::parseIPv4(host, address))
        return false;
    if (livePeer || allowed.count(address) || network.isLocal(address))
        return true;
    int64_t now = static_cast<int64_t>(ofGetElapsedTimeMillis());
    auto last = lastReport.find(host);
    if (last == lastReport.end() || now - last->second >= reportEveryMs) {
        if (lastReport.size() >= maxReported)
            lastReport.clear();
        lastReport[host] = now;
        std::cout << "OSC from " << peerText(host) << " ignored: not a local or allowed sender"
                  << std::endl;
    }
    return false;
}
