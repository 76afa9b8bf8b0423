/*
 * Sends a paced flood of note messages through a JackTestSender and provides a listener that takes
 * messages slowly. sendNoteFlood builds one round of 400 three-byte messages (note-ons on two
 * channels for 100 pitches, then the matching note-offs) and sends that round rounds times,
 * sleeping after every perStep messages. SlowNoteListener is fed on the input thread and shares
 * its pitch bitset, counters and hold flag with the test's thread under one mutex, waking waiters
 * through one condition variable after each message.
 */
#include "NoteFlood.h"

#include "JackTestSender.h"

#include <algorithm>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int channels = 2;
constexpr auto step = std::chrono::milliseconds(10);
} // namespace

int sendNoteFlood(JackTestSender& port, int rounds, int messagesPerSecond) {
    std::vector<std::vector<unsigned char>> round;
    for (int status : {0x90, 0x80})
        for (int channel = 0; channel < channels; ++channel)
            for (int pitch = lowestFloodPitch; pitch < lowestFloodPitch + floodPitches; ++pitch)
                round.push_back({static_cast<unsigned char>(status | channel),
                                 static_cast<unsigned char>(pitch), 100});
    // Messages per 10 ms step: 20000 per second gives 200, and any rate below 100 per second still
    // sends one per step.
    const int perStep = std::max(1, static_cast<int>(messagesPerSecond * step.count() / 1000));
    int sent = 0;
    auto next = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const std::vector<unsigned char>& message : round) {
            port.send(message);
            if (++sent % perStep == 0) {
                // When the thread wakes late, the deadline restarts from now instead of from the
                // missed step, so missed steps are never made up with a burst.
                next = std::max(next + step, Clock::now());
                std::this_thread::sleep_until(next);
            }
        }
    }
    return sent;
}

void SlowNoteListener::newMidiMessage(ofxMidiMessage& message) {
    // Busy, as a dispatch is: a sleep would take longer than asked.
    for (auto until = Clock::now() + cost; Clock::now() < until;)
        continue;
    std::unique_lock<std::mutex> lock(mutex);
    bool note = message.status == MIDI_NOTE_ON || message.status == MIDI_NOTE_OFF;
    // A note-on of velocity 0 counts as a note-off and silences its pitch.
    bool sounds = message.status == MIDI_NOTE_ON && message.velocity > 0;
    // Pitches outside 0 to 127 are ignored, which keeps the bitset index in range.
    if (note && message.pitch >= 0 && message.pitch < 128) {
        on[message.pitch] = sounds;
        ons += sounds;
        // Set once the marker's note-off arrives and never cleared.
        marked = marked || (!sounds && message.pitch == floodMarkerPitch);
    }
    // Notified after every message, so waitForMarker and waitUntilHeld re-check their flags each
    // time.
    changed.notify_all();
    // wait releases the mutex while blocked, so the test's thread can call release and the queries
    // while the input thread is held here; it returns once holding is false.
    if (message.status == MIDI_CONTROL_CHANGE && message.control == holdControl) {
        holding = true;
        changed.wait(lock, [this] { return !holding; });
    }
}

bool SlowNoteListener::waitUntilHeld(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    // True as soon as holding is set, false when the timeout passes first.
    return changed.wait_for(lock, timeout, [this] { return holding; });
}

void SlowNoteListener::release() {
    std::lock_guard<std::mutex> guard(mutex);
    holding = false;
    changed.notify_all();
}

bool SlowNoteListener::waitForMarker(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [this] { return marked; });
}

std::vector<int> SlowNoteListener::sounding() {
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<int> pitches;
    for (int pitch = 0; pitch < 128; ++pitch)
        if (on[pitch])
            pitches.push_back(pitch);
    return pitches;
}

int SlowNoteListener::noteOns() {
    std::lock_guard<std::mutex> guard(mutex);
    return ons;
}
