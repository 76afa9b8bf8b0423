/*
 * Reads the host's IPv4 interfaces with getifaddrs into a cached own address and address-and-mask
 * list, refreshed at most once every refreshMs by whichever caller finds the cache old. isLocal
 * and isThisHost test for loopback first and only then consult the cache; describe and
 * readOwnAddress query the system directly on each call.
 */
#include "LocalNetwork.h"

#include "platform/ofClock.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

bool LocalNetwork::read(std::string& ownOut, std::vector<Interface>& interfacesOut) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    ownOut.clear();
    interfacesOut.clear();
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        in_addr address = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
        // An interface without a netmask gets all ones, so it matches only its own address.
        uint32_t mask = i->ifa_netmask
                            ? reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr
                            : 0xffffffffu;
        interfacesOut.push_back({address.s_addr, mask});
        // Loopback interfaces stay in the list for the subnet and own-address tests but never
        // become the own address.
        if (ownOut.empty() && !(i->ifa_flags & IFF_LOOPBACK)) {
            char text[INET_ADDRSTRLEN] = "";
            if (inet_ntop(AF_INET, &address, text, sizeof text))
                ownOut = text;
        }
    }
    freeifaddrs(list);
    if (ownOut.empty())
        ownOut = "127.0.0.1";
    return true;
}

std::string LocalNetwork::readOwnAddress() {
    std::string address;
    std::vector<Interface> unused;
    return read(address, unused) ? address : "127.0.0.1";
}

void LocalNetwork::refreshIfOld() {
    int64_t now = static_cast<int64_t>(ofGetElapsedTimeMillis());
    {
        std::lock_guard<std::mutex> guard(mutex);
        // readAt is set before the read, and the lock is not held during the read. Callers
        // arriving meanwhile therefore return at once with the old lists, and a failed read is not
        // retried until refreshMs has passed.
        if (everRead && now - readAt < refreshMs)
            return;
        // Whoever finds the cache old reads it; others meanwhile keep the old lists.
        everRead = true;
        readAt = now;
    }
    std::string address;
    std::vector<Interface> list;
    if (!read(address, list))
        return;
    std::lock_guard<std::mutex> guard(mutex);
    own = address;
    interfaces = std::move(list);
}

std::string LocalNetwork::ownAddress() {
    refreshIfOld();
    std::lock_guard<std::mutex> guard(mutex);
    return own;
}

bool LocalNetwork::isLocal(uint32_t address) {
    // After ntohl the top byte is the first octet, so any 127.x.y.z address counts as loopback and
    // skips the cache.
    if ((ntohl(address) >> 24) == 127)
        return true;
    refreshIfOld();
    std::lock_guard<std::mutex> guard(mutex);
    for (const Interface& i : interfaces)
        if ((address & i.mask) == (i.address & i.mask))
            return true;
    return false;
}

bool LocalNetwork::isThisHost(uint32_t address) {
    if ((ntohl(address) >> 24) == 127)
        return true;
    refreshIfOld();
    std::lock_guard<std::mutex> guard(mutex);
    for (const Interface& i : interfaces)
        if (address == i.address)
            return true;
    return false;
}

std::vector<std::string> LocalNetwork::describe() {
    std::vector<std::string> lines;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return lines;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr)
            continue;
        int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        char host[NI_MAXHOST] = "";
        socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        if (getnameinfo(i->ifa_addr, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
            lines.push_back(std::string(host) + " " + i->ifa_name);
    }
    freeifaddrs(list);
    return lines;
}
