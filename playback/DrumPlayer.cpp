#include "DrumPlayer.h"

#include "app/testApp.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "platform/ofClock.h"

#include <algorithm>
#include <iostream>

namespace {
long now() {
    return static_cast<long>(ofGetElapsedTimeMillis());
}
} // namespace

DrumPlayer::DrumPlayer(DrumKit* drumKit, Envelope* envelope, std::recursive_mutex* lock,
                       testApp* app, int* period, bool* paused)
    : drumKit(drumKit), envelope(envelope), lock(lock), app(app), period(period), paused(paused) {
    setThreadName("DrumPlayer");
}

DrumPlayer::~DrumPlayer() {
    waitForThread(true);
}

void DrumPlayer::threadedFunction() {
    std::cout << "DrumPlayer thread started" << std::endl;
    while (isThreadRunning())
        ofSleepMillis(runPass());
}

int DrumPlayer::runPass() {
    int beat = *period;
    // Below 128 ms a beat would give a step of 0 and the passes would run back to back.
    int step = std::max(beat / DrumKit::numSlots, 1);
    long start = now();
    // Without a beat period there is no phase to fire the slots at.
    if (!*paused && beat > 0) {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        float offset = app->getDrumOffset();
        float volume = envelope->getValue(beat);
        float phase = envelope->getRelativeTime(beat);
        drumKit->tick(phase, volume * 127, offset, static_cast<float>(beat));
    }
    long elapsed = now() - start;
    return elapsed < step ? static_cast<int>(step - elapsed) : 0;
}
