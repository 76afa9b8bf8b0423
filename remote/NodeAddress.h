#pragma once

#include <cstdint>
#include <string>

// A peer's address as the network names it: a dotted IPv4 address and a UDP port.
struct NodeAddress {
    static constexpr int maxPort = 65535;

    std::string host;
    int port = 0;

    // "a.b.c.d:port" with a port 1..65535 and nothing else; false for any other text (host
    // names are never looked up).
    static bool parse(const std::string& text, NodeAddress& out);
    // A dotted IPv4 address (four decimal parts) into network byte order.
    static bool parseIPv4(const std::string& text, uint32_t& address);
    std::string toString() const { return host + ":" + std::to_string(port); }
};
