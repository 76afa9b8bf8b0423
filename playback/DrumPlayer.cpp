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
}

DrumPlayer::~DrumPlayer() {
    waitForThread(true);
}

void DrumPlayer::threadedFunction() {
    std::cout << "DrumPlayer thread started" << std::endl;
    wakeOnTime();
    PassPacer pacer(ofGetElapsedTimeMicros());
    while (isThreadRunning()) {
        int beat = period->load();
        runPass(beat);
        // Below 128 ms a beat would give a step of 0 and the passes would run back to back.
        uint64_t step = 1000 * uint64_t(std::max(beat / DrumKit::numSlots, 1));
        if (!sleepUntilMicros(pacer.next(step, ofGetElapsedTimeMicros())))
            break;
    }
}

void DrumPlayer::runPass(int beat) {
    // Without a beat period there is no phase to fire the slots at.
    if (paused->load() || beat <= 0) {
        stalled = true;
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(*lock);
    float offset = app->getDrumOffset();
    float volume = envelope->getValue(beat);
    float phase = envelope->getRelativeTime(beat);
    // The slots passed while stalled are not fired late, all at once.
    if (stalled)
        drumKit->skipTo(phase);
    else
        drumKit->tick(phase, volume * 127, offset, static_cast<float>(beat));
    stalled = false;
}
