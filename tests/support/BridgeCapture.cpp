/*
 * Opens a packet socket inside the hub's namespace and runs a thread that reads every frame, keeps
 * IPv4 UDP datagrams arriving on bridge ports, parses their payloads as OSC and appends each
 * message with its addresses and destination port to a shared list. waitFor and all read that list
 * under the same mutex the thread writes it with, and the thread wakes waiters after each datagram
 * that parsed. The destructor clears running, which the thread notices within one 50 ms poll,
 * joins it and only then closes the socket.
 */
#include "BridgeCapture.h"

#include "support/TestNetwork.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// address is in network byte order, as taken from the IP header.
std::string dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}
} // namespace

BridgeCapture::BridgeCapture(const std::string& hub) {
    // The socket and the bridge index are taken inside the hub's namespace, where the bridge
    // lives.
    TestNetwork::inside(hub, [&] {
        // All protocols: only those taps see a frame before the bridge takes it.
        fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
        // The bridge's own index, used to skip the copy of a frame the bridge delivers after its
        // port already showed it.
        bridgeIndex = static_cast<int>(if_nametoindex(TestNetwork::bridgeName()));
    });
    // Without a socket no thread starts: waitFor then only times out and all stays empty.
    if (fd < 0) {
        ADD_FAILURE() << "cannot capture on the test bridge";
        return;
    }
    thread = std::thread(&BridgeCapture::loop, this);
}

BridgeCapture::~BridgeCapture() {
    running = false;
    if (thread.joinable())
        thread.join();
    if (fd >= 0)
        close(fd);
}

void BridgeCapture::loop() {
    std::vector<char> buffer(65536);
    while (running) {
        pollfd pfd{fd, POLLIN, 0};
        // The short poll timeout lets the loop see running turn false soon after the destructor
        // clears it.
        if (poll(&pfd, 1, 50) <= 0)
            continue;
        sockaddr_ll link{};
        socklen_t linkSize = sizeof link;
        // SOCK_DGRAM strips the link header, so the buffer starts at the IP header.
        ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), 0,
                             reinterpret_cast<sockaddr*>(&link), &linkSize);
        // Each datagram once: as it enters a bridge port from its sender.
        if (n < static_cast<ssize_t>(sizeof(iphdr) + sizeof(udphdr)) ||
            link.sll_protocol != htons(ETH_P_IP) || link.sll_pkttype == PACKET_OUTGOING ||
            link.sll_ifindex == bridgeIndex)
            continue;
        const iphdr* ip = reinterpret_cast<const iphdr*>(buffer.data());
        // ihl counts 32-bit words: the usual value 5 gives a 20-byte header.
        size_t ipLength = ip->ihl * 4u;
        if (ip->protocol != IPPROTO_UDP || n < static_cast<ssize_t>(ipLength + sizeof(udphdr)))
            continue;
        const udphdr* udp = reinterpret_cast<const udphdr*>(buffer.data() + ipLength);
        const char* payload = buffer.data() + ipLength + sizeof(udphdr);
        size_t size = static_cast<size_t>(n) - ipLength - sizeof(udphdr);
        std::vector<ReceivedOsc> messages;
        // A payload that is not OSC throws, and that datagram is dropped.
        try {
            messages = readOscDatagram(payload, size);
        } catch (const std::exception&) {
            continue;
        }
        std::lock_guard<std::mutex> guard(mutex);
        for (ReceivedOsc& m : messages)
            seen.push_back({dotted(ip->saddr), dotted(ip->daddr), ntohs(udp->dest), m});
        changed.notify_all();
    }
}

bool BridgeCapture::waitFor(const std::function<bool(const std::vector<CapturedOsc>&)>& done,
                            int timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&] { return done(seen); });
}

std::vector<CapturedOsc> BridgeCapture::all() {
    std::lock_guard<std::mutex> guard(mutex);
    return seen;
}

int countOsc(const std::vector<CapturedOsc>& seen, const std::string& from, const std::string& to,
             int toPort, const std::string& address) {
    int n = 0;
    // Each matching message adds 1, since a true comparison converts to 1.
    for (const CapturedOsc& c : seen)
        n += c.from == from && c.to == to && (toPort == 0 || c.toPort == toPort) &&
             c.message.address == address;
    return n;
}
