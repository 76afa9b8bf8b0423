#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// This host's IPv4 interfaces as last read: its own address (the first address of an interface
// that is up and not loopback, 127.0.0.1 when there is none) and every interface's address and
// netmask. Read again when older than refreshMs, never more often; a failed read keeps the
// last result.
//
// Threads: any: the main thread, the discovery thread, and the OSC receiver's socket thread
// (isLocal, through SenderCheck::accepts, for each datagram). mutex guards the cached lists and
// the time of their reading and is innermost; the interfaces are read without it.
class LocalNetwork {
public:
    static constexpr int refreshMs = 5000;

    std::string ownAddress();
    // This host (loopback or one of its addresses) or a host on the subnet of one of its
    // interfaces that are up; address in network byte order.
    bool isLocal(uint32_t address);
    // Loopback or one of this host's own addresses.
    bool isThisHost(uint32_t address);
    // Every interface address of the host (IPv4 and IPv6), in the order the system reports
    // them, each with a blank and the interface name.
    static std::vector<std::string> describe();
    // The own address read now, without the cache.
    static std::string readOwnAddress();

private:
    struct Interface {
        uint32_t address; // network byte order
        uint32_t mask;
    };
    static bool read(std::string& own, std::vector<Interface>& interfaces);
    void refreshIfOld();

    std::mutex mutex;
    bool everRead = false;
    int64_t readAt = 0;
    std::string own = "127.0.0.1";
    std::vector<Interface> interfaces;
};
