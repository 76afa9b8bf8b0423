// Step timing of the melody player thread on the system clock: how evenly its passes follow
// the tick, and how far they drift from the tick grid the wall clock allows. Each run plays
// for the given seconds (60 unless the first argument says otherwise), with one melody and
// with 40 melodies whose notes leave through the live scheduler to an OSC port on loopback;
// with a tick as second argument, only the 40 melodies at that tick.
//
//   melody_player_bench [seconds, 60] [tick ms]
//
// Two views of the passes. The note-ons: every pass's notes have no delay of their own, so
// their arrival at the port, against pass k's deadline (k ticks after the first pass seen),
// shows the pass timing through the scheduler whatever way the player sleeps; each note is
// measured against the pass it was meant for, and the notes lost, doubled and skipped are
// counted (PassGrid), beside the points the player itself says it played late or skipped. The
// sleeps: a pass begins when the player's sleep through the program clock ends, so that clock
// stamps every return from a sleep (only the melody player sleeps through it here).
//
// Aims, every run: no note lost or doubled, a median |deviation| within 0.5 ms, a p99 within
// 2 ms and a drift of at most 1 ms over 10 minutes. Exits with status 1 when one is missed.
#include "engine/Analyzer.h"
#include "engine/Controller.h"
#include "engine/Envelope.h"
#include "engine/Melody.h"
#include "platform/ofClock.h"
#include "playback/MidiPlayer.h"
#include "playback/NoteMaster.h"
#include "playback/OscSender.h"
#include "support/Aims.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/PassGrid.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point origin, Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(t - origin).count();
}

// The system clock, stamping the moment every sleep ends.
class StampingClock : public ofClock {
public:
    uint64_t elapsedMillis() override { return system.elapsedMillis(); }
    uint64_t elapsedMicros() override { return system.elapsedMicros(); }
    void sleepMillis(int ms) override {
        system.sleepMillis(ms);
        stamp();
    }
    bool sleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) override {
        bool woken = system.sleepUntilMicros(deadline, wake);
        stamp();
        return woken;
    }
    // The scheduler's waits are not the player's passes.
    bool waitUntilMicros(uint64_t deadline, ofWakeSignal* wake) override {
        return system.waitUntilMicros(deadline, wake);
    }
    std::vector<Steady::time_point> taken() {
        std::lock_guard<std::mutex> guard(mutex);
        return wakeUps;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex);
        wakeUps.clear();
    }

private:
    void stamp() {
        std::lock_guard<std::mutex> guard(mutex);
        wakeUps.push_back(Steady::now());
    }

    ofSystemClock system;
    std::mutex mutex;
    std::vector<Steady::time_point> wakeUps;
};

Melody* makeMelody(int id, OscSender* osc) {
    Melody* m = new Melody(id);
    for (int i = 0; i < 16; ++i)
        m->notes.push_back(new Note(ofVec3f(10.0f * i, 50), 48 + i, 100, 0, i % 3));
    m->current = m->notes.begin();
    m->width = m->height = 200;
    m->paused = false;
    m->dest = Melody::DEST_OSC;
    m->osc = osc;
    return m;
}

void printSleeps(const std::vector<Steady::time_point>& starts, Steady::time_point begin,
                 Steady::time_point end, int tick) {
    // The first pass starts with the thread; the others when a sleep ends.
    std::vector<double> at{0.0};
    for (Steady::time_point t : starts)
        if (t <= end)
            at.push_back(msSince(begin, t));
    if (at.size() < 2) {
        std::printf("  the player slept no pass through the program clock\n");
        return;
    }
    std::vector<double> spacing;
    for (size_t i = 1; i < at.size(); ++i)
        spacing.push_back(at[i] - at[i - 1] - tick);
    std::sort(spacing.begin(), spacing.end());
    double sum = 0, squares = 0;
    for (double s : spacing) {
        sum += s;
        squares += s * s;
    }
    double mean = sum / spacing.size();
    double deviation = std::sqrt(std::max(0.0, squares / spacing.size() - mean * mean));
    auto quantile = [&](double q) { return spacing[size_t(q * (spacing.size() - 1))]; };
    double wall = msSince(begin, end);
    long expected = long(wall / tick) + 1; // passes the wall clock allows, the first at 0
    long passes = long(at.size());
    double lastLate = at.back() - (passes - 1) * double(tick);

    std::printf("  sleeps: passes %ld, wall clock allows %ld: %+ld (%+.2f%%)\n", passes, expected,
                passes - expected, 100.0 * (passes - expected) / expected);
    std::printf("  sleeps: last pass started %.1f ms after its place on the tick grid (%.2f ms "
                "per minute)\n",
                lastLate, lastLate * 60000 / wall);
    std::printf("  sleeps: spacing minus tick, ms: mean %+.3f, sd %.3f, min %+.3f, median %+.3f, "
                "p99 %+.3f, max %+.3f\n",
                mean, deviation, spacing.front(), quantile(0.5), quantile(0.99), spacing.back());
}

void run(StampingClock& clock, int tick, int melodies, int seconds, OscSender& osc,
         NoteOnReceiver& receiver, Aims& aims) {
    clock.clear();
    receiver.clear();
    Analyzer analyzer;
    for (int id = 0; id < melodies; ++id)
        analyzer.melodies.push_back(makeMelody(id, &osc));
    Envelope envelope;
    Controller controller;
    RecursiveMutex appLock;
    std::atomic<int> beatPeriod{1000}, tickMs{tick};
    std::atomic<bool> paused{false};

    auto player = std::make_unique<MidiPlayer>(&analyzer, &envelope, &controller, &appLock,
                                               &beatPeriod, &tickMs, &paused);
    Steady::time_point begin = Steady::now();
    player->startThread(false, false);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    player->stopThread();
    Steady::time_point end = Steady::now();
    std::vector<Steady::time_point> starts = clock.taken();
    std::vector<NoteOnArrival> notes = receiver.taken();

    std::printf("\ntick %d ms, %d melodies, %.1f s, load average %s\n", tick, melodies,
                msSince(begin, end) / 1000, loadAverage().c_str());
    std::printf("  note-ons against the pass deadlines:\n");
    PassGrid grid(notes, tick);
    grid.print(stdout);
    std::printf("  the player's own count: points played late %llu, skipped %llu\n",
                static_cast<unsigned long long>(player->caughtUpPoints.load()),
                static_cast<unsigned long long>(player->skippedPoints.load()));
    printSleeps(starts, begin, end, tick);
    grid.judgeNotes(aims);
    grid.judgeTiming(aims);
    std::printf("  mean pass length as the player reports it, ms: ");
    std::fflush(stdout);
    player.reset();
}
} // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    int onlyTick = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    NoteOnReceiver receiver;
    ofxIniSettings settings;
    settings.parse("oscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    OscSender osc;
    osc.init(settings);
    // Installed for the whole run: the scheduler thread reads it too.
    static StampingClock clock;
    ofSetClock(&clock);
    Aims aims;
    if (onlyTick > 0) {
        run(clock, onlyTick, 40, seconds, osc, receiver, aims);
    } else {
        run(clock, 200, 1, seconds, osc, receiver, aims);
        run(clock, 200, 40, seconds, osc, receiver, aims);
        run(clock, 20, 40, seconds, osc, receiver, aims);
    }
    // Let the scheduler send what is left before the sender goes.
    while (master.getCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return aims.finish();
}
