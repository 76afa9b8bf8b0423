#include "MidiPlayer.h"

#include "engine/Analyzer.h"
#include "engine/Controller.h"
#include "engine/Envelope.h"
#include "engine/Melody.h"
#include "platform/ofClock.h"
#include "platform/ofConsole.h"

#include <algorithm>
#include <iostream>
#include <mutex>

namespace {
long now() {
    return static_cast<long>(ofGetElapsedTimeMillis());
}
} // namespace

MidiPlayer::MidiPlayer(Analyzer* analyzer, Envelope* envelope, Controller* controller,
                       RecursiveMutex* lock, std::atomic<int>* period, std::atomic<int>* tick,
                       std::atomic<bool>* paused)
    : analyzer(analyzer), envelope(envelope), controller(controller), lock(lock), period(period),
      tick(tick), paused(paused), startTime(static_cast<int>(now())) {
    setThreadName("MidiPlayer");
}

MidiPlayer::~MidiPlayer() {
    waitForThread(true);
    std::cout << float(now() - startTime) / loopCount << std::endl;
}

int MidiPlayer::defaultChannel(int index) {
    // Channel 10 is the drum channel.
    static const int channels[] = {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 1};
    return channels[index % (sizeof channels / sizeof channels[0])];
}

int MidiPlayer::getSynchLevel(long time, int beatPeriod) {
    long period = std::max(beatPeriod, 1);
    long within = time % period;
    if (within < 0)
        within += period;
    long position = within * 64 / period;
    return 1 + (position % 2 == 0) + (position % 4 == 0) + (position % 8 == 0);
}

void MidiPlayer::threadedFunction() {
    std::cout << "MidiPlayer thread started" << std::endl;
    wakeOnTime();
    runRealtime();
    PassPacer pacer(ofGetElapsedTimeMicros(), catchUp);
    while (isThreadRunning()) {
        PassPacer::Missed missed = pacer.start(ofGetElapsedTimeMicros());
        // A tick of 0 or below would divide by 0 and run the passes back to back.
        int tickMs = std::max(tick->load(), 1);
        runPass(tickMs, {missed, pacer.step(), pacer.point()});
        if (!sleepUntilMicros(pacer.next(1000 * uint64_t(tickMs), ofGetElapsedTimeMicros())))
            break;
    }
}

void MidiPlayer::runPass(int tickMs, const MissedPoints& points) {
    ++loopCount;
    int beat = std::max(period->load(), 1);
    float envelopeValue = envelope->getValue(beat);
    if (!paused->load()) {
        // Console lines of the step (a printed serial control byte) wait until appLock is
        // released, so a slow terminal never holds up the other timing threads.
        ofDeferredConsole console;
        std::lock_guard<RecursiveMutex> guard(*lock);
        countSilentSteps(points, beat);
        skippedPoints += points.missed.silent;
        // The recent points missed, then the pass's own, each weighed by its own moment.
        for (uint64_t k = points.missed.late + 1; k-- > 0;) {
            long at = static_cast<long>(points.before(k) / 1000);
            stepMelodies(envelopeValue, tickMs, getSynchLevel(at, beat));
        }
        caughtUpPoints += points.missed.late;
    }
}

void MidiPlayer::countSilentSteps(const MissedPoints& points, int beat) {
    // A machine suspended for long is not caught up step by step under appLock.
    uint64_t count = std::min<uint64_t>(points.missed.silent, mostCounted);
    for (uint64_t k = count; k > 0; --k) {
        long at = static_cast<long>(points.before(points.missed.late + k) / 1000);
        int synchLevel = getSynchLevel(at, beat);
        if (Melody* solo = controller->solo) {
            countStep(solo, synchLevel);
            continue;
        }
        for (Melody* m : analyzer->melodies)
            countStep(m, synchLevel);
    }
}

void MidiPlayer::countStep(Melody* m, int synchLevel) {
    if (!m->notes.empty() && m->current != m->notes.end())
        m->advance(synchLevel);
}

void MidiPlayer::stepMelodies(float envelopeValue, int tickMs, int synchLevel) {
    if (Melody* solo = controller->solo) {
        // An unset solo melody plays on MIDI channel 1 of port 0.
        int channel = solo->instrument > 0 ? solo->instrument : 1;
        solo->playNext(channel, envelopeValue, tickMs, synchLevel);
        return;
    }
    int index = 0;
    for (Melody* m : analyzer->melodies)
        m->playNext(defaultChannel(index++), envelopeValue, tickMs, synchLevel);
}
