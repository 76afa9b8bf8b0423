/*
 * Runs an epoll loop on its own thread that accepts connections and peeks at each one without
 * reading it. Once a blank line ends the request head, the connection is queued for a serving
 * thread. A connection moves from waiting (keyed by descriptor) to ready to serving; waiting ones
 * that pass headTimeout or grow too long are dropped, and so is the oldest when 128 are held. A
 * serving thread marks itself done and writes the eventfd, which makes the loop join it and start
 * the next ready connections. stop sets the flag and wakes the loop, which joins every serving
 * thread before it returns.
 */
#include "WebGate.h"

#include <Poco/Exception.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// After an accept that failed for want of descriptors or memory, the gate tries again this
// much later rather than at once for ever.
constexpr std::chrono::milliseconds acceptPause{100};
constexpr int maxEvents = 64;

// Whether the bytes hold the whole head of a request: a line end followed by an empty line
// (lines end with a line feed, a carriage return before it or not).
bool holdsWholeHead(const char* bytes, size_t size) {
    // Example: "GET / HTTP/1.1\r\n\r\n" has a line feed followed by "\r\n", so it is whole. A
    // final "\r\n" alone is not, because i + 1 < size never looks at the last byte.
    for (size_t i = 0; i + 1 < size; ++i) {
        if (bytes[i] != '\n')
            continue;
        if (bytes[i + 1] == '\n' || (bytes[i + 1] == '\r' && i + 2 < size && bytes[i + 2] == '\n'))
            return true;
    }
    return false;
}
} // namespace

WebGate::WebGate(const Poco::Net::ServerSocket& listenerSocket, Serve serveConnection)
    : listener(listenerSocket), serve(std::move(serveConnection)), peeked(maxHead + 1) {
    listener.setBlocking(false);
    poller = epoll_create1(EPOLL_CLOEXEC);
    // Non-blocking, so a write on a full counter, or a read with nothing raised, returns at once
    // instead of stalling its thread.
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (poller < 0 || wakeFd < 0) {
        if (poller >= 0)
            close(poller);
        if (wakeFd >= 0)
            close(wakeFd);
        throw Poco::SystemException("cannot watch connections");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeFd;
    epoll_ctl(poller, EPOLL_CTL_ADD, wakeFd, &event);
    watchListener(true);
    // Started last, once poller, wakeFd and the listener watch exist, because run uses all of
    // them.
    gate = std::thread([this] { run(); });
}

WebGate::~WebGate() {
    stop();
    // The gate thread is joined before poller and wakeFd are closed, because it waits on both.
    join();
    close(poller);
    close(wakeFd);
}

void WebGate::stop() {
    stopping = true;
    wake();
}

void WebGate::join() {
    if (gate.joinable())
        gate.join();
}

void WebGate::wake() {
    uint64_t one = 1;
    // A full counter already wakes the gate.
    (void)!write(wakeFd, &one, sizeof one);
}

void WebGate::watchListener(bool on) {
    if (on == accepting)
        return;
    accepting = on;
    int fd = listener.impl()->sockfd();
    if (!on) {
        epoll_ctl(poller, EPOLL_CTL_DEL, fd, nullptr);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
}

void WebGate::run() {
    epoll_event events[maxEvents];
    while (!stopping) {
        Clock::time_point now = Clock::now();
        if (!accepting && now >= acceptPausedUntil)
            watchListener(true);
        // Waits no longer than the earliest head deadline or the end of an accept pause, so
        // closeExpired and the re-arm run on time even when no event comes.
        int count = epoll_wait(poller, events, maxEvents, msUntilNextDeadline(now));
        for (int i = 0; i < count && !stopping; ++i) {
            int fd = events[i].data.fd;
            if (fd == wakeFd) {
                uint64_t raised;
                (void)!read(wakeFd, &raised, sizeof raised);
                // A wake from a serving thread: joins the finished threads and starts ready
                // connections in their place.
                endServed();
            } else if (fd == listener.impl()->sockfd()) {
                accept();
            } else {
                examine(fd, (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0);
            }
        }
        closeExpired(Clock::now());
    }
    // On stop, waiting and ready sockets are dropped unserved, and every serving thread is joined
    // so that none outlives the object it captured.
    watchListener(false);
    for (auto& entry : waiting)
        epoll_ctl(poller, EPOLL_CTL_DEL, entry.first, nullptr);
    waiting.clear();
    ready.clear();
    for (Serving& s : serving)
        s.thread.join();
    serving.clear();
}

void WebGate::accept() {
    // The listener is non-blocking, so this drains every pending connection until accept4 reports
    // EAGAIN.
    while (!stopping) {
        int fd = accept4(listener.impl()->sockfd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Other errors, such as running out of descriptors, would report the listener readable
            // again at once. Unwatching it for acceptPause keeps the loop from spinning.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                watchListener(false);
                acceptPausedUntil = Clock::now() + acceptPause;
            }
            return;
        }
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(fd));
        // With maxWaiting connections already held, the oldest waiting one is dropped to make
        // room, or the front of ready when none are waiting.
        if (waiting.size() + ready.size() >= maxWaiting)
            dropOldest();
        epoll_event event{};
        // Edge-triggered: told once for each arrival of bytes, which a peek leaves queued.
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = fd;
        if (epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) != 0)
            continue;
        waiting[fd] = Waiting{socket, Clock::now()};
    }
}

void WebGate::examine(int fd, bool ended) {
    auto found = waiting.find(fd);
    // An event may still be queued for a descriptor dropped earlier in the same batch, for example
    // by dropOldest; such an event is ignored here.
    if (found == waiting.end())
        return;
    // MSG_PEEK leaves the bytes queued, so the serving thread's HTTP parser reads the request from
    // its start.
    ssize_t size = recv(fd, peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
    if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // A whole head is served even if the client has already half-closed, because its request is
    // all in.
    bool whole = size > 0 && holdsWholeHead(peeked.data(), static_cast<size_t>(size));
    if (whole) {
        ready.push_back(found->second.socket);
        epoll_ctl(poller, EPOLL_CTL_DEL, fd, nullptr);
        waiting.erase(found);
        startServing();
    } else if (ended || size <= 0 || static_cast<size_t>(size) > maxHead) {
        // Ended before its head, failed, or a head longer than any page request.
        drop(fd);
    }
}

void WebGate::drop(int fd) {
    epoll_ctl(poller, EPOLL_CTL_DEL, fd, nullptr);
    waiting.erase(fd);
}

void WebGate::dropOldest() {
    if (waiting.empty()) {
        ready.pop_front();
        return;
    }
    auto oldest =
        std::min_element(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
            return a.second.arrived < b.second.arrived;
        });
    drop(oldest->first);
}

void WebGate::startServing() {
    while (!ready.empty() && serving.size() < maxServing) {
        Poco::Net::StreamSocket socket = ready.front();
        ready.pop_front();
        Serving& s = serving.emplace_back();
        // s stays valid for the thread, because list elements never move when others are erased.
        s.thread = std::thread([this, socket, &s] {
            serve(socket);
            // done is set only after serve returns, so endServed joins only threads that are
            // finishing, never one still serving.
            s.done = true;
            wake();
        });
    }
}

void WebGate::endServed() {
    for (auto it = serving.begin(); it != serving.end();) {
        if (it->done) {
            it->thread.join();
            it = serving.erase(it);
        } else {
            ++it;
        }
    }
    startServing();
}

void WebGate::closeExpired(Clock::time_point now) {
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (now - it->second.arrived >= headTimeout) {
            epoll_ctl(poller, EPOLL_CTL_DEL, it->first, nullptr);
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
}

int WebGate::msUntilNextDeadline(Clock::time_point now) const {
    Clock::time_point next = Clock::time_point::max();
    for (const auto& entry : waiting)
        next = std::min(next, entry.second.arrived + headTimeout);
    if (!accepting)
        next = std::min(next, acceptPausedUntil);
    if (next == Clock::time_point::max())
        return -1;
    // Rounded up so the wait never ends just short of the deadline: 2.3 ms left gives 3, a
    // deadline already past gives 0, and more than a minute is capped at 60000.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 60000));
}
