#pragma once

#include "platform/ofxMidiListener.h"

#include <bitset>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class JackTestSender;

// A player flooding an input with notes: rounds of note-ons, two on each of a hundred pitches
// (channels 1 and 2), then their note-offs in the same order, paced at a given rate with no
// catch-up burst (a late step sends no more than one step's worth). Returns the messages sent.
int sendNoteFlood(JackTestSender& port, int rounds, int messagesPerSecond);
// The flood plays floodPitches pitches from lowestFloodPitch up.
constexpr int lowestFloodPitch = 10;
constexpr int floodPitches = 100;
// A note-off on a pitch the flood never plays, sent after it: the input queue always takes it,
// so once it has been handed on, everything the queue kept of the flood has been.
constexpr int floodMarkerPitch = 127;

// A dispatch target that takes its time: each message costs `cost` of busy work, and a control
// change of holdControl holds it until released, as a dispatch blocked on a lock would. It
// keeps which pitches sound, by pitch alone: the flood ends each pitch on both its channels, so
// any note left sounding leaves its pitch sounding.
//
// Threads: newMidiMessage on the input thread; the rest on the test's thread.
class SlowNoteListener : public ofxMidiListener {
public:
    static constexpr int holdControl = 1;

    explicit SlowNoteListener(std::chrono::microseconds cost) : cost(cost) {}
    void newMidiMessage(ofxMidiMessage& message) override;

    // False when it was not held within the timeout.
    bool waitUntilHeld(std::chrono::milliseconds timeout);
    void release();
    // Whether the flood's marker was handed on within the timeout.
    bool waitForMarker(std::chrono::milliseconds timeout);

    std::vector<int> sounding();
    int noteOns();

private:
    const std::chrono::microseconds cost;
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool marked = false;
    int ons = 0;
    std::bitset<128> on;
};
