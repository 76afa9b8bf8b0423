/*
 * A background thread polls a loopback UDP socket and reads each datagram with the kernel's
 * receive stamp. It keeps only note-on and track-switch OSC messages and appends them under the
 * mutex, while callers take copies of the lists or clear them between runs. The destructor stops
 * the thread before it closes the socket the thread reads.
 */
#include "NoteOnReceiver.h"

#include <osc/OscReceivedElements.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {
int64_t realtimeNowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What a datagram carries, read from its message alone or first in a bundle.
struct Reading {
    enum { other, noteOn, track } kind = other;
    int melody = 0;
    float duration = 0; // a note-on's
    float x = 0, y = 0; // a note-on's
    bool on = false;    // a track switch's
};

Reading readMessage(const char* data, size_t size) {
    Reading reading;
    try {
        osc::ReceivedPacket packet(data, size);
        // Only a bundle's first element is read; any further elements in the same datagram are
        // ignored.
        osc::ReceivedMessage message =
            packet.IsBundle() ? osc::ReceivedMessage(*osc::ReceivedBundle(packet).ElementsBegin())
                              : osc::ReceivedMessage(packet);
        std::string address = message.AddressPattern();
        osc::ReceivedMessageArgumentStream args = message.ArgumentStream();
        osc::int32 id;
        if (address == "/te/note/on") {
            // id, channel, x, y, note, velocity, duration
            osc::int32 channel, note;
            float velocity;
            // The stream throws on a wrong argument type or too few arguments; the catch below
            // then marks the datagram as other, so a malformed note-on is dropped.
            args >> id >> channel >> reading.x >> reading.y >> note >> velocity >> reading.duration;
            reading.kind = Reading::noteOn;
        } else if (address == "/te/track/on" || address == "/te/track/off") {
            args >> id;
            reading.kind = Reading::track;
            reading.on = address == "/te/track/on";
        } else {
            return reading;
        }
        reading.melody = id;
    } catch (const osc::Exception&) {
        reading.kind = Reading::other;
    }
    return reading;
}
} // namespace

NoteOnReceiver::NoteOnReceiver() {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, and getsockname reads back which one it chose.
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    boundPort = ntohs(local.sin_port);
    // An 8 MiB receive buffer (8 << 20) leaves room for bursts while the reader is behind; the
    // kernel may cap this size.
    int size = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // Reserving about a million entries up front avoids reallocation while the reader holds the
    // mutex.
    arrivals.reserve(1 << 20);
    reader = std::thread([this] { run(); });
}

NoteOnReceiver::~NoteOnReceiver() {
    // poll waits at most 50 ms before stop is checked again, so join returns soon after stop is
    // set.
    stop = true;
    reader.join();
    close(fd);
}

std::vector<NoteOnArrival> NoteOnReceiver::taken() {
    std::lock_guard<std::mutex> guard(mutex);
    return arrivals;
}

std::vector<TrackArrival> NoteOnReceiver::tracks() {
    std::lock_guard<std::mutex> guard(mutex);
    return switches;
}

void NoteOnReceiver::clear() {
    std::lock_guard<std::mutex> guard(mutex);
    arrivals.clear();
    switches.clear();
}

void NoteOnReceiver::run() {
    char buffer[2048];
    char control[CMSG_SPACE(sizeof(timespec))];
    while (!stop) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0)
            continue;
        iovec io{buffer, sizeof buffer};
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        ssize_t size = recvmsg(fd, &header, 0);
        int64_t steady = steadyNowNs();
        // The offset between the real-time and steady clocks, read just after the datagram
        // arrives, moves the kernel's real-time stamp onto the steady clock: a stamp 0.3 ms before
        // now becomes steady minus 0.3 ms.
        int64_t offset = realtimeNowNs() - steady;
        if (size <= 0)
            continue;
        ++messages;
        // When no timestamp comes with the datagram, the time recvmsg returned is used instead.
        int64_t at = steady;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp;
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                at = int64_t(stamp.tv_sec) * 1000000000 + stamp.tv_nsec - offset;
            }
        }
        Reading reading = readMessage(buffer, static_cast<size_t>(size));
        std::lock_guard<std::mutex> guard(mutex);
        if (reading.kind == Reading::noteOn)
            arrivals.push_back({at, reading.melody, reading.duration, reading.x, reading.y});
        else if (reading.kind == Reading::track)
            switches.push_back({at, reading.melody, reading.on});
    }
}
