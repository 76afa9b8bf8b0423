/*
 * Sends each message as an immediate bundle built with oscpack, in a buffer sized per message by
 * bundleSize, through sendto to the address and port that setup resolved. sendMessage does nothing
 * until setup has succeeded. setup resolves the host with getaddrinfo and keeps the first IPv4
 * result. Each send uses a buffer of its own. The atomic lastError makes a repeated send error
 * print only when it changes.
 */
#include "ofxOscSender.h"

#include <osc/OscException.h>
#include <osc/OscOutboundPacketStream.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
size_t padded(size_t length) {
    // Adds the terminating null, then rounds up to four. Examples: length 4 gives 8, length 5
    // gives 8, length 0 gives 4.
    return (length / 4 + 1) * 4;
}

// Room for the bundle holding message: OSC pads every string to a multiple of four, and the
// packet builder asks for a little slack while it works.
size_t bundleSize(const ofxOscMessage& message) {
    // The sizes are 8 for "#bundle" with its null, 8 for the time tag, 4 for the element size, and
    // 16 of slack.
    size_t size = 8 + 8 + 4 + 16; // "#bundle", time tag, element size, slack
    size += padded(message.getAddress().size());
    // The type tag string is ',' plus one character per argument. Example: 3 arguments make 4
    // characters, padded to 8.
    size += padded(1 + static_cast<size_t>(message.getNumArgs()));
    for (int i = 0; i < message.getNumArgs(); ++i)
        size += message.getArgType(i) == OFXOSC_TYPE_STRING
                    ? padded(message.getArgAsString(i).size())
                    : 4;
    return size;
}
} // namespace

ofxOscSender::~ofxOscSender() {
    if (socketFd >= 0)
        close(socketFd);
}

bool ofxOscSender::setup(const std::string& host, int portNumber) {
    // Set first so that even the invalid-port report names the target.
    target = host + ":" + std::to_string(portNumber);
    if (portNumber < 1 || portNumber > 65535) {
        std::cout << "OSC sender " << target << ": invalid port" << std::endl;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || !found) {
        std::cout << "OSC sender " << target << ": host not found (" << gai_strerror(error) << ")"
                  << std::endl;
        return false;
    }
    // Only the first result is used. The AF_INET hint makes it a sockaddr_in.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    // Stored in network order so it can be copied straight into sockaddr_in.
    port = htons(static_cast<uint16_t>(portNumber));

    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::cout << "OSC sender " << target << ": " << std::strerror(errno) << std::endl;
        return false;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // On a repeated setup, the previous socket is closed only once the new one is open.
    if (socketFd >= 0)
        close(socketFd);
    socketFd = fd;
    return true;
}

bool ofxOscSender::sendMessage(const ofxOscMessage& message) {
    if (socketFd < 0)
        return false;
    // If the estimate is too small, oscpack throws and the catch below reports it.
    std::vector<char> buffer(bundleSize(message));
    size_t size = 0;
    try {
        osc::OutboundPacketStream packet(buffer.data(), buffer.size());
        packet << osc::BeginBundleImmediate;
        ofxOscAppendMessage(packet, message);
        packet << osc::EndBundle;
        size = packet.Size();
    } catch (const osc::Exception& e) {
        std::cout << "OSC sender " << target << ": cannot build " << message.getAddress() << ": "
                  << e.what() << std::endl;
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = port;
    if (sendto(socketFd, buffer.data(), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        int error = errno;
        // exchange returns the previous error, so a lasting failure prints once. The reset below
        // lets the next failure print again.
        if (lastError.exchange(error) != error)
            std::cout << "OSC sender " << target << ": send failed: " << std::strerror(error)
                      << std::endl;
        return false;
    }
    lastError = 0;
    return true;
}
