#include "DrumPlayer.h"

#include "DrumTiming.h"
#include "PassPacer.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "platform/ofClock.h"

#include <algorithm>
#include <iostream>

DrumPlayer::DrumPlayer(DrumKit* drumKit, Envelope* envelope, std::recursive_mutex* lock,
                       DrumTiming* app, std::atomic<int>* period, std::atomic<bool>* paused)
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
        std::lock_guard<std::recursive_mutex> guard(*lock);
        if (due && !paused->load()) {
            // The slots of the present moment fire: the planned one, or after a stall the one
            // the stall ended in. Those before it held no hit when the pass was planned (a
            // change since would have woken the player), or their time went by in the stall
            // and they are passed over, not fired late all at once.
            long from = DrumKit::slotStartMs(DrumKit::slotAt(inCycle, beat), beat);
            drumKit->skipTo(float((from + beat - 1) % beat) / float(beat));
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
