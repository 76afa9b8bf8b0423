/*
 * Wraps a UDP socket for tests. The constructor binds it (port 0 gives a free port, read back for
 * port()) and enlarges its receive buffer. receive waits with poll for one datagram and parses it
 * with readOscDatagram, expecting exactly one message; receiveUntil gathers datagrams until an
 * address matches or a deadline passes; send uses the same socket, so replies return to it.
 * Failures are reported to the running gtest test instead of being thrown.
 */
#include "OscTestReceiver.h"

#include <osc/OscException.h>

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

OscTestReceiver::OscTestReceiver(int port, const std::string& bindAddress) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr);
    local.sin_port = htons(static_cast<uint16_t>(port));
    // On failure boundPort stays 0; a socket that was made but failed to bind is still closed by
    // the destructor.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ADD_FAILURE() << "cannot bind a UDP socket on " << bindAddress;
        return;
    }
    socklen_t length = sizeof local;
    // Reads back the port the system chose when port was 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    boundPort = ntohs(local.sin_port);
    // On loopback a datagram is lost only when the socket's buffer is full: a test that reads
    // while notes play on a loaded machine may fall seconds behind, so the buffer holds a few
    // megabytes (past the system's cap where the test may raise it).
    int bytes = 8 << 20;
    // SO_RCVBUFFORCE can pass the system cap but needs privilege; when it is refused, SO_RCVBUF
    // asks for the same size within the cap.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

OscTestReceiver::~OscTestReceiver() {
    if (fd >= 0)
        close(fd);
}

bool OscTestReceiver::receive(ReceivedOsc& message, int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    // A timeout and a poll error both return false, and a socket that was never made skips
    // polling.
    if (fd < 0 || poll(&pfd, 1, timeoutMs) <= 0)
        return false;
    // 65536 bytes hold any UDP datagram, so none is cut short.
    char buffer[65536];
    ssize_t size = recv(fd, buffer, sizeof buffer, 0);
    if (size <= 0)
        return false;
    std::vector<ReceivedOsc> messages;
    try {
        messages = readOscDatagram(buffer, static_cast<size_t>(size));
    } catch (const osc::Exception& e) {
        ADD_FAILURE() << "not OSC: " << e.what();
        return false;
    }
    // A bundle of several messages fails the test, but its first message is still returned.
    EXPECT_EQ(messages.size(), 1u) << "one message per datagram";
    if (messages.empty())
        return false;
    message = messages.front();
    return true;
}

std::vector<ReceivedOsc> OscTestReceiver::receiveUntil(const std::string& last, int timeoutMs) {
    std::vector<ReceivedOsc> messages;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ReceivedOsc message;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Waits for the rest of the time plus 1 ms, so that a remainder rounded down to 0 does not
        // become a poll that never waits.
        if (!receive(message, static_cast<int>(left.count()) + 1))
            break;
        messages.push_back(message);
        // The matching datagram is added to the result before stopping.
        if (message.address == last)
            break;
    }
    return messages;
}

void OscTestReceiver::send(const std::string& datagram, int port, const std::string& host) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &to.sin_addr);
    // A short or failed send fails the test, and nothing is retried.
    if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to) != static_cast<ssize_t>(datagram.size()))
        ADD_FAILURE() << "cannot send to " << host << ":" << port;
}
