#pragma once

#include "LocalNetwork.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

// Whether a datagram's source may steer this instance: this host, the local subnets of its
// interfaces, the hosts the configuration names, and the live peers (the caller knows those).
// A refused sender is reported with one console line a minute at most.
//
// Threads: main thread only (the replicator's frame work), apart from allow, which runs before.
class SenderCheck {
public:
    static constexpr int reportEveryMs = 60000;

    explicit SenderCheck(LocalNetwork& network) : network(network) {}
    // Trusts a host given by its address (network byte order).
    void allow(uint32_t address) { allowed.insert(address); }
    // Trusts every address of a comma list; a part that is no dotted IPv4 address is reported
    // and skipped.
    void allowList(const std::string& list);
    // host is the datagram's source, in dotted form.
    bool accepts(const std::string& host, bool livePeer);

private:
    // The most senders whose last report is remembered; the memory starts over when full.
    static constexpr size_t maxReported = 256;

    LocalNetwork& network;
    std::set<uint32_t> allowed;
    std::map<std::string, int64_t> lastReport;
};
