/*
 * Decides for each datagram's source whether it may steer this instance, and keeps the explicit
 * trust list. A refusal is logged through a per-host throttle.
 */
#include "SenderCheck.h"

#include "NodeAddress.h"
#include "engine/PeerText.h"
#include "platform/ofUtils.h"

#include <iostream>

void SenderCheck::allow(uint32_t address) {
    std::lock_guard<std::mutex> guard(mutex);
    allowed.insert(address);
}

void SenderCheck::allowList(const std::string& list) {
    for (const std::string& item : ofSplitString(list, ",", true, true)) {
        uint32_t address = 0;
        if (NodeAddress::parseIPv4(item, address))
            allow(address);
        else
            std::cout << "oscAllow: not an IPv4 address: " << item << std::endl;
    }
}

bool SenderCheck::isAllowed(uint32_t address) {
    std::lock_guard<std::mutex> guard(mutex);
    return allowed.count(address) != 0;
}

bool SenderCheck::accepts(const std::string& host, bool livePeer) {
    uint32_t address = 0;
    // A source that is not a dotted IPv4 address is refused without a report.
    if (!NodeAddress::parseIPv4(host, address))
        return false;
    // isAllowed takes and releases the mutex before the network is asked, so the two are never
    // held together.
    if (livePeer || isAllowed(address) || network.isLocal(address))
        return true;
    bool report;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // The throttle is not guarded by itself, so it runs under the mutex, and the line is
        // printed after the mutex is released.
        report = refusals.due(host);
    }
    if (report)
        std::cout << "OSC from " << peerText(host) << " ignored: not a local or allowed sender"
                  << std::endl;
    return false;
}
