/*
 * Parses peer addresses of the form "a.b.c.d:port" into a host string and port, rejecting any
 * other text; the host must be a dotted IPv4 address, and out is left untouched on failure.
 */
#include "NodeAddress.h"

#include <arpa/inet.h>

bool NodeAddress::parseIPv4(const std::string& text, uint32_t& address) {
    in_addr parsed{};
    // inet_pton returns 1 only for a valid dotted address; s_addr is already in network byte
    // order.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

bool NodeAddress::parse(const std::string& text, NodeAddress& out) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon > 6)
        return false;
    int port = 0;
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // At most five digits, so port stays below 100000 and cannot overflow before the range
        // check.
        port = port * 10 + (text[i] - '0');
    }
    uint32_t address = 0;
    std::string host = text.substr(0, colon);
    if (port < 1 || port > maxPort || !parseIPv4(host, address))
        return false;
    out.host = host;
    out.port = port;
    return true;
}
