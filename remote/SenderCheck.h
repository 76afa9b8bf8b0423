#pragma once

#include "LocalNetwork.h"
#include "ReportThrottle.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

// Whether a datagram's source may steer this instance: this host, the local subnets of its
// interfaces, the hosts the configuration names, and the live peers (the caller knows those).
// A refused sender is reported with one console line a minute at most.
//
// Threads: allow and allowList on the main thread (the replicator's init), accepts on the OSC
// receiver's socket thread, for every datagram, from the moment the receiver opens. mutex
// guards allowed and the reports; it is innermost, and released before the report is printed
// and before the network (which guards itself) is asked.
class SenderCheck {
public:
    static constexpr int reportEveryMs = 60000;

    explicit SenderCheck(LocalNetwork& network) : network(network) {}
    // Trusts a host given by its address (network byte order).
    void allow(uint32_t address);
    // Trusts every address of a comma list; a part that is no dotted IPv4 address is reported
    // and skipped.
    void allowList(const std::string& list);
    // host is the datagram's source, in dotted form.
    bool accepts(const std::string& host, bool livePeer);

private:
    bool isAllowed(uint32_t address);

    LocalNetwork& network;
    std::mutex mutex;
    std::set<uint32_t> allowed;
    ReportThrottle refusals{reportEveryMs};
};
