/*
 * Builds OSC datagrams for tests with the oscpack packet stream and makes one-string messages. It
 * also finds a free UDP port by binding to port 0 and reading back the port the system chose.
 */
#include "OscDatagram.h"

#include <osc/OscOutboundPacketStream.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

std::string oscDatagram(const ofxOscMessage& message, bool inBundle) {
    // The packet is built in a 64 KiB buffer, and the stream is bounded by that size.
    std::vector<char> buffer(65536);
    osc::OutboundPacketStream packet(buffer.data(), buffer.size());
    if (inBundle)
        packet << osc::BeginBundleImmediate;
    ofxOscAppendMessage(packet, message);
    if (inBundle)
        packet << osc::EndBundle;
    // Size counts only the bytes written, so the string holds the packet and not the whole buffer.
    return std::string(packet.Data(), packet.Size());
}

ofxOscMessage oscText(const std::string& address, const std::string& text) {
    ofxOscMessage m;
    m.setAddress(address);
    m.addStringArg(text);
    return m;
}

int freeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // Address and port zero: any interface, and a port the system picks.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    // Stays 0 when bind or getsockname fails.
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        port = ntohs(local.sin_port);
    // The socket is closed before returning, so the port is only likely to be free still.
    close(fd);
    return port;
}
