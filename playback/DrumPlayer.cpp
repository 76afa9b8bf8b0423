#include "DrumPlayer.h"

#include "DrumTiming.h"
#include "PassPacer.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "platform/ofClock.h"

#include <algorithm>
#include <iostream>
#include <mutex>

namespace {
// A phase within the slot, counted round the cycle (also from below).
float slotPhase(int slot) {
    int n = DrumKit::numSlots;
    return (float((slot % n + n) % n) + 0.5f) / float(n);
}

// How many slots, from the present one back, began at or after earliestMicros, the present
// beat having begun at beatStartMs. At most one lap short of a slot: none fires twice.
int slotsSince(uint64_t earliestMicros, int64_t beatStartMs, int present, int beat) {
    int count = 0;
    for (; count < DrumKit::numSlots - 1; ++count) {
        int slot = present - count;
        int64_t startMs =
            slot >= 0 ? beatStartMs + DrumKit::slotStartMs(slot, beat)
                      : beatStartMs - beat + DrumKit::slotStartMs(slot + DrumKit::numSlots, beat);
        if (startMs < 0 || uint64_t(startMs) * 1000 < earliestMicros)
            break;
    }
    return count;
}
} // namespace

DrumPlayer::DrumPlayer(DrumKit* drumKit, Envelope* envelope, RecursiveMutex* lock, DrumTiming* app,
                       std::atomic<int>* period, std::atomic<bool>* paused)
    : drumKit(drumKit), envelope(envelope), lock(lock), app(app), period(period), paused(paused) {
    setThreadName("DrumPlayer");
    drumKit->setPlayer(this);
}

DrumPlayer::~DrumPlayer() {
    waitForThread(true);
    drumKit->dropPlayer(this);
}

void DrumPlayer::threadedFunction() {
    std::cout << "DrumPlayer thread started" << std::endl;
    wakeOnTime();
    runRealtime();
    while (isThreadRunning()) {
        uint64_t next = runPass(period->load());
        // A clock moved by hand is not moved by the idle sleep: a test that sets a drum part
        // later still finds its beat where it left it.
        if (next == noHit)
            waitUntilMicros(ofGetElapsedTimeMicros() + idleSleep);
        else
            sleepUntilMicrosOrWake(next);
    }
}

uint64_t DrumPlayer::runPass(int beat) {
    if (beat <= 0) {
        plan = Plan();
        return noHit;
    }
    uint64_t nowMicros = ofGetElapsedTimeMicros();
    uint64_t nowMs = nowMicros / 1000;
    long inCycle = envelope->getTimeInCycle(beat, nowMs);
    bool due = plan.atMicros != noHit && plan.beat == beat && nowMicros >= plan.atMicros;
    float phase = float(inCycle) / float(beat);
    {
        std::lock_guard<RecursiveMutex> guard(*lock);
        if (due && !paused->load()) {
            // The planned slot and those after it up to the present one fire, in order, as long
            // as they began less than catchUp ago: a pass woken late (a busy machine) loses no
            // hit. Those before the planned one held no hit when the pass was planned (a change
            // since would have woken the player); older ones went by in a stall and are passed
            // over, not fired late all at once.
            uint64_t recent = nowMicros >= catchUp ? nowMicros - catchUp + 1 : 0;
            uint64_t earliest = std::max(plan.atMicros, recent);
            int present = DrumKit::slotAt(inCycle, beat);
            int late = slotsSince(earliest, int64_t(nowMs) - inCycle, present, beat);
            drumKit->skipTo(slotPhase(present - late));
            float offset = app->getDrumOffset();
            float volume = envelope->getValue(beat);
            drumKit->tick(phase, volume * 127, offset, static_cast<float>(beat));
        } else {
            // Woken by a change, or paused: a hit whose time has passed is not fired late.
            drumKit->skipTo(phase);
        }
    }
    return planNext(beat, nowMs, inCycle);
}

uint64_t DrumPlayer::planNext(int beat, uint64_t nowMs, long inCycle) {
    int hit = drumKit->nextHit(DrumKit::slotAt(inCycle, beat));
    if (hit < 0) {
        plan = Plan();
        return noHit;
    }
    long at = DrumKit::slotStartMs(hit, beat);
    if (at <= inCycle)
        at += beat;
    int64_t atMs = std::max<int64_t>(int64_t(nowMs) - inCycle + at, 0);
    plan.atMicros = uint64_t(atMs) * 1000;
    plan.beat = beat;
    return plan.atMicros;
}
