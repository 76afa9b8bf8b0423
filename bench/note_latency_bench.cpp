// Note start lateness: how long after its due time a scheduled note's "/te/note/on" reaches an
// OSC receiver on loopback, through the live scheduler thread. Due time = the moment the note
// was handed over plus its delay. Run once with the measured notes alone and once with the
// load of 40 melodies beside them.

#include "playback/NoteMaster.h"
#include "playback/NotePlayer.h"
#include "playback/OscSender.h"

#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int measuredNotes = 3000;
constexpr int loadIdBase = 1000000;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Stamps the arrival of every measured note-on.
class Receiver {
public:
    Receiver() : arrivals(measuredNotes) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
        int size = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        worker = std::thread([this] { run(); });
    }
    ~Receiver() {
        stop = true;
        worker.join();
        close(fd);
    }
    void reset() {
        for (auto& a : arrivals)
            a = 0;
    }

    int port = 0;
    std::vector<std::atomic<int64_t>> arrivals;

private:
    void run() {
        char buffer[2048];
        while (!stop) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            ssize_t size = recv(fd, buffer, sizeof buffer, 0);
            int64_t at = nowNs();
            if (size <= 0)
                continue;
            try {
                osc::ReceivedPacket packet(buffer, static_cast<std::size_t>(size));
                osc::ReceivedBundle bundle(packet);
                osc::ReceivedMessage message(*bundle.ElementsBegin());
                if (std::string(message.AddressPattern()) != "/te/note/on")
                    continue;
                int id = message.ArgumentsBegin()->AsInt32();
                if (id >= 0 && id < measuredNotes)
                    arrivals[id] = at;
            } catch (const osc::Exception&) {
            }
        }
    }

    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// The melody player's share of notes for 40 melodies at a tick of 125 ms: every melody plays
// a note, a chord tone with it and two echo repeats.
void makeLoad(SenderSet senders, const std::atomic<bool>& running) {
    int step = 0;
    auto next = Clock::now();
    while (running) {
        for (int melody = 0; melody < 40; ++melody) {
            int duration = 100 + (melody * 37 + step * 11) % 300;
            int id = loadIdBase + melody;
            ofVec3f pos(melody / 40.f, 0.5f);
            new NotePlayer(senders, id, 0x0001, 0, duration, 60, 100, 0, pos);
            new NotePlayer(senders, id, 0x0001, 0, duration, 64, 90, 0, pos);
            new NotePlayer(senders, id, 0x0001, 250, duration, 60, 70, 0, pos);
            new NotePlayer(senders, id, 0x0001, 500, duration, 60, 50, 0, pos);
        }
        ++step;
        next += std::chrono::milliseconds(125);
        std::this_thread::sleep_until(next);
    }
}

void measure(const char* title, Receiver& receiver, SenderSet senders) {
    receiver.reset();
    std::vector<int64_t> due(measuredNotes);
    for (int i = 0; i < measuredNotes; ++i) {
        int delay = 1 + (i * 7) % 40;
        due[i] = nowNs() + delay * 1000000LL;
        new NotePlayer(senders, i, 0x0001, delay, 20, 60, 100, 0, ofVec3f(0.5f, 0.5f));
        std::this_thread::sleep_for(std::chrono::microseconds(1700));
    }
    // The last note is due within 40 ms; anything not in after a second is lost.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::vector<double> lateness;
    int lost = 0;
    for (int i = 0; i < measuredNotes; ++i) {
        int64_t arrived = receiver.arrivals[i];
        if (arrived == 0)
            ++lost;
        else
            lateness.push_back((arrived - due[i]) / 1e6);
    }
    std::sort(lateness.begin(), lateness.end());
    if (lateness.empty()) {
        std::printf("%s: no note arrived\n", title);
        return;
    }
    size_t n = lateness.size();
    double p99 = lateness[static_cast<size_t>(std::ceil(0.99 * n)) - 1];
    std::printf(
        "%-28s notes %zu (lost %d)  median %.3f ms  p99 %.3f ms  max %.3f ms  min %.3f ms\n", title,
        n, lost, lateness[n / 2], p99, lateness.back(), lateness.front());
}
} // namespace

int main() {
    Receiver receiver;
    ofxIniSettings settings;
    settings.parse("oscHosts=127.0.0.1:" + std::to_string(receiver.port) + "\n");
    OscSender osc;
    osc.init(settings);
    SenderSet senders{nullptr, &osc, nullptr, nullptr};

    measure("alone", receiver, senders);
    std::fflush(stdout);

    std::atomic<bool> loading{true};
    std::thread load([&] { makeLoad(senders, loading); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("scheduled notes under load: about %d\n", master.getCount());
    std::fflush(stdout);
    measure("with 40 melodies of load", receiver, senders);
    loading = false;
    load.join();
    while (master.getCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
