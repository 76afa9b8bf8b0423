// Drum hits of the drum player thread on the system clock: three melodies with eight hits a
// beat each at 120 bpm, played for the given seconds (20 unless the first argument says
// otherwise), first beside whatever else the machine runs, then beside busy loops one more than
// the processors. Counts the hits fired against the hits the elapsed beats hold, which of those
// due never fired and which fired twice, and how late each fired after the start of its slot; a
// hit whose pass comes 100 ms or more after it is skipped by design, so the lateness of a bare
// sleep_until meanwhile (the machine's floor) tells such a machine from a fault.
// Aims: no hit lost or doubled in either run; beside the machine's own load, the 99th
// percentile of the lateness within 1 ms of the floor's. Exits with status 1 when one is missed.
//
//   drum_hits_bench [seconds, 20]
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "engine/Melody.h"
#include "platform/ofClock.h"
#include "playback/DrumPlayer.h"
#include "playback/DrumTiming.h"
#include "support/Aims.h"
#include "support/MachineLoad.h"
#include "support/SleepProbe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {
constexpr int beatMs = 500; // 120 bpm
constexpr int hitsPerBeat = 8;
constexpr int melodies = 3;

class NoOffset : public DrumTiming {
public:
    float getDrumOffset() override { return 0; }
};

// Notes which melody struck, when its hit was due (the latest start of its slot on the
// envelope's beat) and when it fired, on the program clock, and sends nothing.
class CountingKit : public DrumKit {
public:
    struct Hit {
        int melody;
        uint64_t dueMicros;
        uint64_t firedMicros;
    };
    explicit CountingKit(uint64_t beatStartMs) : beatStartMs(beatStartMs) {}
    void drum(DrumEvent& slot, float, float, float) override {
        if (slot.empty())
            return;
        uint64_t now = ofGetElapsedTimeMicros();
        uint64_t due = dueBefore(static_cast<int>(&slot - slots), now);
        std::lock_guard<std::mutex> guard(logged);
        for (Melody* m : slot)
            hits.push_back({m->id, due, now});
    }
    std::vector<Hit> taken() {
        std::lock_guard<std::mutex> guard(logged);
        return hits;
    }
    // The hits due from `from` to `to` (both included) on the envelope's beat: melody and
    // time.
    std::set<std::pair<int, uint64_t>> dueBetween(uint64_t from, uint64_t to) {
        MutexLock<Mutex> guard(mutex);
        std::set<std::pair<int, uint64_t>> due;
        for (uint64_t beatAt = beatStartMs * 1000; beatAt <= to; beatAt += beatMs * 1000)
            for (int s = 0; s < numSlots; ++s) {
                uint64_t at = beatAt + uint64_t(slotStartMs(s, beatMs)) * 1000;
                if (at >= from && at <= to)
                    for (Melody* m : slots[s])
                        due.insert({m->id, at});
            }
        return due;
    }

private:
    // The latest time the slot began, at or before now.
    uint64_t dueBefore(int slot, uint64_t now) const {
        uint64_t beat = uint64_t(beatMs) * 1000;
        uint64_t start = beatStartMs * 1000 + uint64_t(slotStartMs(slot, beatMs)) * 1000;
        return now < start ? start : start + (now - start) / beat * beat;
    }

    uint64_t beatStartMs;
    std::mutex logged;
    std::vector<Hit> hits;
};

// The hits of a run told apart: those due that never fired, skipped when no pass came within
// the catch-up after their time (a stall, by design), else lost; and those that fired again.
struct HitCount {
    long due = 0, fired = 0, skipped = 0, lost = 0, doubled = 0;
};

HitCount countHits(const std::vector<CountingKit::Hit>& hits,
                   const std::set<std::pair<int, uint64_t>>& due) {
    HitCount count;
    count.due = long(due.size());
    count.fired = long(hits.size());
    std::set<std::pair<int, uint64_t>> fired;
    std::vector<uint64_t> passes;
    for (const CountingKit::Hit& h : hits) {
        count.doubled += !fired.insert({h.melody, h.dueMicros}).second;
        passes.push_back(h.firedMicros);
    }
    std::sort(passes.begin(), passes.end());
    for (const auto& hit : due) {
        if (fired.count(hit))
            continue;
        auto pass = std::lower_bound(passes.begin(), passes.end(), hit.second);
        bool stalled = pass == passes.end() || *pass - hit.second >= DrumPlayer::catchUp;
        ++(stalled ? count.skipped : count.lost);
    }
    return count;
}

// Plays a run and judges it: no hit lost or doubled; beside the machine's own load only, the
// hits no later in the 99th percentile than a bare sleep a millisecond more.
void run(const char* title, int seconds, bool ownLoad, Aims& aims) {
    Envelope envelope; // the beat starts now
    uint64_t now = ofGetElapsedTimeMillis();
    CountingKit kit(now - uint64_t(envelope.getTimeInCycle(beatMs, now)));
    std::vector<std::unique_ptr<Melody>> drummers;
    for (int i = 0; i < melodies; ++i) {
        auto m = std::make_unique<Melody>(i);
        m->width = DrumKit::numSlots;
        m->height = 100;
        m->center = ofVec3f(float(20 + 40 * i), 50);
        DrumKit::mustHaveDrum(m.get());
        m->drumState->hits = hitsPerBeat;
        kit.insert(m.get());
        drummers.push_back(std::move(m));
    }
    NoOffset timing;
    RecursiveMutex appLock;
    std::atomic<int> period{beatMs};
    std::atomic<bool> paused{false};
    auto player =
        std::make_unique<DrumPlayer>(&kit, &envelope, &appLock, &timing, &period, &paused);
    SleepProbe floor;
    player->startThread(false, false);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    player.reset();
    floor.stop();

    std::vector<CountingKit::Hit> hits = kit.taken();
    long expected = long(seconds) * 1000 / beatMs * hitsPerBeat * melodies;
    std::printf("%s, %d s, load average %s\n", title, seconds, loadAverage().c_str());
    std::printf("  hits fired %zu of the %ld the run's beats hold (%+ld)\n", hits.size(), expected,
                long(hits.size()) - expected);
    if (hits.empty()) {
        aims.judge(false, "hits fired (none)");
        return;
    }
    // The start and the stop of the thread, late on a busy machine, leave out hits at the
    // ends of the run; between its first hit and its last every one counts.
    uint64_t first = UINT64_MAX, last = 0;
    std::vector<double> lateMs;
    for (const CountingKit::Hit& h : hits) {
        first = std::min(first, h.dueMicros);
        last = std::max(last, h.dueMicros);
        lateMs.push_back(double(h.firedMicros - h.dueMicros) / 1000);
    }
    HitCount count = countHits(hits, kit.dueBetween(first, last));
    std::printf("  between the first hit and the last: %ld due, %ld fired; lost %ld, doubled %ld, "
                "skipped %ld (no pass within %llu ms after their time: a stall)\n",
                count.due, count.fired, count.lost, count.doubled, count.skipped,
                static_cast<unsigned long long>(DrumPlayer::catchUp / 1000));
    std::sort(lateMs.begin(), lateMs.end());
    auto quantile = [&](double q) { return lateMs[size_t(q * double(lateMs.size() - 1))]; };
    std::printf("  fired after their slot began, ms: median %.3f, p99 %.3f, max %.3f\n",
                quantile(0.5), quantile(0.99), lateMs.back());
    floor.print(stdout, "  the machine's floor meanwhile:");
    aims.judge(count.lost == 0 && count.doubled == 0,
               "no hit lost or doubled (%ld lost, %ld doubled)", count.lost, count.doubled);
    if (ownLoad)
        aims.judge(quantile(0.99) <= floor.p99Ms() + 1,
                   "p99 after the slot began within 1 ms of the floor's p99 (%.3f ms, floor %.3f)",
                   quantile(0.99), floor.p99Ms());
}
} // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // The player thread prints that it started.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Aims aims;
    run("beside the machine's own load", seconds, true, aims);
    {
        BusyLoops loops(processors() + 1);
        std::printf("%zu busy loops\n", loops.size());
        run("beside the busy loops", seconds, false, aims);
    }
    return aims.finish();
}
