// Note start lateness: how long after its due time a scheduled note's "/te/note/on" reaches an
// OSC receiver on loopback, through the live scheduler thread. Due time = the moment the note
// was handed over plus its delay. Run once with the measured notes alone and once with the
// load of 40 melodies beside them. Beside each, the lateness of a bare sleep_until on this
// machine at that moment (the floor any sleeping thread meets) and the processor share of the
// scheduler thread, the thread started during static initialisation.
// Aims, in both measurements: no note lost or doubled, and the lateness's p99 within 1 ms of the
// floor's. Exits with status 1 when one is missed.

#include "playback/NoteMaster.h"
#include "playback/NotePlayer.h"
#include "playback/OscSender.h"
#include "support/Aims.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/SleepProbe.h"
#include "support/ThreadTimes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int measuredNotes = 3000;
constexpr int loadIdBase = 1000000;

int64_t nowNs() {
    return steadyNowNs();
}

struct Spread {
    size_t n = 0;
    double median = 0, p99 = 0, max = 0, min = 0;
};

Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.n = values.size();
    s.median = values[s.n / 2];
    s.p99 = values[static_cast<size_t>(std::ceil(0.99 * s.n)) - 1];
    s.max = values.back();
    s.min = values.front();
    return s;
}

// The floor: how late a bare sleep_until wakes here, over about as long as a measurement; its
// p99 in ms.
double measureFloor(const char* title) {
    SleepProbe probe;
    std::this_thread::sleep_for(std::chrono::seconds(6));
    probe.stop();
    char label[64];
    std::snprintf(label, sizeof label, "%-28s", title);
    probe.print(stdout, label);
    return probe.p99Ms();
}

// The scheduler thread's share of one core while fn runs.
template <typename Fn> void withSchedulerShare(pid_t scheduler, Fn fn) {
    ThreadTimes before(getpid());
    Clock::time_point from = Clock::now();
    fn();
    ThreadTimes after(getpid());
    double wall = std::chrono::duration<double>(Clock::now() - from).count();
    auto was = before.threads().find(scheduler);
    auto is = after.threads().find(scheduler);
    if (scheduler == 0 || was == before.threads().end() || is == after.threads().end()) {
        std::printf("  scheduler thread not found\n");
        return;
    }
    std::printf("  scheduler thread %d: %.2f %% of one core, %.0f sleeps/s over %.1f s\n",
                scheduler, 100.0 * (is->second.runNs - was->second.runNs) / 1e9 / wall,
                (is->second.sleeps - was->second.sleeps) / wall, wall);
}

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

void measure(const char* title, NoteOnReceiver& receiver, SenderSet senders, double floorP99,
             Aims& aims) {
    receiver.clear();
    std::vector<int64_t> due(measuredNotes);
    for (int i = 0; i < measuredNotes; ++i) {
        int delay = 1 + (i * 7) % 40;
        due[i] = nowNs() + delay * 1000000LL;
        new NotePlayer(senders, i, 0x0001, delay, 20, 60, 100, 0, ofVec3f(0.5f, 0.5f));
        std::this_thread::sleep_for(std::chrono::microseconds(1700));
    }
    // The last note is due within 40 ms; anything not in after a second is lost.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::vector<int64_t> arrived(measuredNotes, 0);
    int doubled = 0;
    for (const NoteOnArrival& a : receiver.taken()) {
        if (a.melody < 0 || a.melody >= measuredNotes)
            continue;
        doubled += arrived[a.melody] != 0;
        if (arrived[a.melody] == 0)
            arrived[a.melody] = a.atNs;
    }
    std::vector<double> lateness;
    int lost = 0;
    for (int i = 0; i < measuredNotes; ++i) {
        if (arrived[i] == 0)
            ++lost;
        else
            lateness.push_back((arrived[i] - due[i]) / 1e6);
    }
    if (lateness.empty()) {
        aims.judge(false, "%s: notes arrived (none)", title);
        return;
    }
    Spread s = spreadOf(lateness);
    std::printf("%-28s notes %zu (lost %d, doubled %d)  median %.3f ms  p99 %.3f ms  max %.3f ms  "
                "min %.3f ms\n",
                title, s.n, lost, doubled, s.median, s.p99, s.max, s.min);
    aims.judge(lost == 0 && doubled == 0, "%s: no note lost (%d) or doubled (%d)", title, lost,
               doubled);
    aims.judge(s.p99 <= floorP99 + 1, "%s: p99 within 1 ms of the floor's (%.3f ms, floor %.3f)",
               title, s.p99, floorP99);
}
} // namespace

int main() {
    // Only the threads of static initialisation exist yet: the scheduler's comes first.
    pid_t scheduler = ThreadTimes(getpid()).firstStarted();
    NoteOnReceiver receiver;
    ofxIniSettings settings;
    settings.parse("oscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    OscSender osc;
    osc.init(settings);
    SenderSet senders{nullptr, &osc, nullptr, nullptr};

    std::printf("load average at start %s\nidle (no notes)\n", loadAverage().c_str());
    withSchedulerShare(scheduler, [] { std::this_thread::sleep_for(std::chrono::seconds(2)); });
    Aims aims;
    double floorP99 = measureFloor("alone");
    withSchedulerShare(scheduler, [&] { measure("alone", receiver, senders, floorP99, aims); });
    std::fflush(stdout);

    std::atomic<bool> loading{true};
    std::thread load([&] { makeLoad(senders, loading); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("scheduled notes under load: about %d\n", master.getCount());
    floorP99 = measureFloor("with 40 melodies of load");
    std::fflush(stdout);
    withSchedulerShare(
        scheduler, [&] { measure("with 40 melodies of load", receiver, senders, floorP99, aims); });
    loading = false;
    load.join();
    while (master.getCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("load average at end %s\n", loadAverage().c_str());
    return aims.finish();
}
