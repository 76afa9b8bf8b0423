// Drum hits of the drum player thread on the system clock: three melodies with eight hits a
// beat each at 120 bpm, played for the given seconds (20 unless the first argument says
// otherwise), first beside whatever else the machine runs, then beside busy loops one more than
// the processors. Counts the hits fired against the hits the elapsed beats hold, and how late
// each fired after the start of its slot; a hit whose pass comes 100 ms or more after it is
// lost by design, so the lateness of a bare sleep_until meanwhile (the machine's floor) tells
// such a machine from a fault.
//
//   drum_hits_bench [seconds, 20]
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "engine/Melody.h"
#include "platform/ofClock.h"
#include "playback/DrumPlayer.h"
#include "playback/DrumTiming.h"
#include "support/MachineLoad.h"
#include "support/SleepProbe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int beatMs = 500; // 120 bpm
constexpr int hitsPerBeat = 8;
constexpr int melodies = 3;

class NoOffset : public DrumTiming {
public:
    float getDrumOffset() override { return 0; }
};

// Notes when each hit was due, on the program clock, and how late it fired after its slot
// began on the envelope's beat, and sends nothing.
class CountingKit : public DrumKit {
public:
    struct Hit {
        uint64_t dueMicros;
        uint64_t lateMicros;
    };
    explicit CountingKit(uint64_t beatStartMs) : beatStartMs(beatStartMs) {}
    void drum(DrumEvent& slot, float, float, float) override {
        if (slot.empty())
            return;
        uint64_t now = ofGetElapsedTimeMicros();
        uint64_t due = dueBefore(static_cast<int>(&slot - slots), now);
        std::lock_guard<std::mutex> guard(logged);
        for (size_t i = 0; i < slot.size(); ++i)
            hits.push_back({due, now - due});
    }
    std::vector<Hit> taken() {
        std::lock_guard<std::mutex> guard(logged);
        return hits;
    }
    // The hits due from `from` to `to` (both included) on the envelope's beat.
    long dueBetween(uint64_t from, uint64_t to) {
        MutexLock<Mutex> guard(mutex);
        long count = 0;
        for (uint64_t beatAt = beatStartMs * 1000; beatAt <= to; beatAt += beatMs * 1000)
            for (int s = 0; s < numSlots; ++s) {
                uint64_t due = beatAt + uint64_t(slotStartMs(s, beatMs)) * 1000;
                if (due >= from && due <= to)
                    count += long(slots[s].size());
            }
        return count;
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

// Processes that spin until killed, one more than the processors.
std::vector<pid_t> startBusyLoops() {
    long count = sysconf(_SC_NPROCESSORS_ONLN) + 1;
    std::vector<pid_t> loops;
    for (long i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        }
        if (pid > 0)
            loops.push_back(pid);
    }
    return loops;
}

void stopBusyLoops(const std::vector<pid_t>& loops) {
    for (pid_t pid : loops)
        kill(pid, SIGKILL);
    for (pid_t pid : loops)
        waitpid(pid, nullptr, 0);
}

void run(const char* title, int seconds) {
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
    if (hits.empty())
        return;
    // The start and the stop of the thread, late on a busy machine, leave out hits at the
    // ends of the run; between its first hit and its last every one counts.
    uint64_t first = UINT64_MAX, last = 0;
    std::vector<double> lateMs;
    for (const CountingKit::Hit& h : hits) {
        first = std::min(first, h.dueMicros);
        last = std::max(last, h.dueMicros);
        lateMs.push_back(double(h.lateMicros) / 1000);
    }
    long due = kit.dueBetween(first, last);
    std::printf("  between the first hit and the last: %zu fired of %ld due, %ld lost\n",
                hits.size(), due, due - long(hits.size()));
    std::sort(lateMs.begin(), lateMs.end());
    auto quantile = [&](double q) { return lateMs[size_t(q * double(lateMs.size() - 1))]; };
    std::printf("  fired after their slot began, ms: median %.3f, p99 %.3f, max %.3f\n",
                quantile(0.5), quantile(0.99), lateMs.back());
    floor.print(stdout, "  the machine's floor meanwhile:");
}
} // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // The player thread prints that it started.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    run("beside the machine's own load", seconds);
    std::vector<pid_t> loops = startBusyLoops();
    std::printf("%zu busy loops\n", loops.size());
    run("beside the busy loops", seconds);
    stopBusyLoops(loops);
    return 0;
}
