#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <thread>
#include <vector>

// Accepts the connections of the HTTP test page and serves each on a thread of its own only
// once the head of its request has arrived: a connection that stays idle, or sends its request
// a byte at a time, holds no thread, so however many do the page still answers the others.
// At most maxServing connections are served at once (the others wait their turn), each serving
// thread ends with its connection, and a connection whose head has not come within
// headTimeout, or is longer than maxHead, is closed unserved.
//
// Threads: the constructor starts the gate's own thread, which accepts, watches the waiting
// connections and starts the serving threads; stop and the destructor run on the owner's
// thread. Every other member is the gate thread's alone; stopping is atomic and the wake
// descriptor is written from any thread.
class WebGate {
public:
    using Serve = std::function<void(const Poco::Net::StreamSocket&)>;

    static constexpr size_t maxServing = 8;
    static constexpr size_t maxWaiting = 128;
    static constexpr size_t maxHead = 64 * 1024;
    static constexpr std::chrono::seconds headTimeout{10};

    // Takes over the listening socket; serve runs once for each connection, on its thread.
    WebGate(const Poco::Net::ServerSocket& listener, Serve serve);
    ~WebGate();
    WebGate(const WebGate&) = delete;
    WebGate& operator=(const WebGate&) = delete;

    // Accepts no more connections, closes those still waiting and starts no more serving; the
    // threads serving now go on until their connections end.
    void stop();
    // Waits for the gate's thread, which after a stop waits for the serving threads to end.
    void join();

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Poco::Net::StreamSocket socket;
        Clock::time_point arrived;
    };
    struct Serving {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void run();
    void accept();
    // Passes a waiting connection on once its head is in, closes it when it never can be
    // (ended: the client sends no more).
    void examine(int fd, bool ended);
    void drop(int fd);
    void dropOldest();
    void startServing();
    void endServed();
    void closeExpired(Clock::time_point now);
    int msUntilNextDeadline(Clock::time_point now) const;
    void watchListener(bool on);
    void wake();

    Poco::Net::ServerSocket listener;
    Serve serve;
    int poller = -1;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread gate;

    // By descriptor.
    std::map<int, Waiting> waiting;
    std::deque<Poco::Net::StreamSocket> ready;
    std::list<Serving> serving;
    std::vector<char> peeked;
    Clock::time_point acceptPausedUntil;
    bool accepting = false;
};
