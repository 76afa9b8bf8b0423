#pragma once

#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"

#include <Poco/Mutex.h>

#include <atomic>
#include <cstdint>

// A cyclic volume curve over the beat period: eight levels spread evenly over one beat,
// joined by straight lines, the last leading back to the first. It also keeps the start of
// the current beat cycle, the clock the drum cycle is measured from.
//
// Threads: getValue runs on the melody player thread, the drum player thread (inside appLock)
// and the main thread; getTimeInCycle on the drum player thread; handle on the MIDI input
// thread; init, setSliders, setEnvelope and draw on the main thread (init before any of the
// others start). mutex guards startMs and is innermost: nothing else is taken while it is
// held. levels and editMode are shared without a lock, each element read and written whole.
// sliders, minVolume and maxVolume are written only before the other threads start.
class Envelope {
public:
    static constexpr int numLevels = 8;
    static constexpr int maxLevel = 127;

    Envelope();
    virtual ~Envelope() = default;

    void init(ofxIniSettings& settings);
    // Binds the controller numbers of the first eight numbers of the text to the levels;
    // levels left without a number are bound to none (-1).
    void setSliders(const char* text);
    // Reads up to eight levels from the text, stopping at the first token that is not a
    // number; the other levels keep their values. Levels are clamped to 0..127.
    void setEnvelope(const char* text);
    // Index of the level bound to the controller, or -1.
    int getSlider(int controller) const;
    // Sets the bound level from a control change; false when the message is not one or its
    // controller is not bound.
    bool handle(ofxMidiMessage& message);

    // Volume factor of the present moment, minVolume..maxVolume. Moves startMs to the start
    // of the current cycle. A period below 1 ms counts as 1 ms.
    float getValue(long periodMs);
    // Position 0..1 of the present moment in the current cycle; leaves startMs alone.
    float getRelativeTime(int periodMs);
    // Position of the moment nowMs (program clock) in its cycle, in ms 0..period-1; leaves
    // startMs alone. A period below 1 ms counts as 1 ms.
    long getTimeInCycle(long periodMs, uint64_t nowMs);
    // Level at the position 0..1 (clamped) of the cycle, as a fraction of 127.
    float getVolumeInternal(float position) const;

    // The level editor: the eight levels as bars and a ninth bar of percent (0..100).
    void draw(float x, float y, float w, float h, int percent) const;
    // The level strip: eight boxes above y, each in the grey of its level.
    void draw(float x, float y, float w, float h) const;

    std::atomic<bool> editMode{false};
    // Start of the current cycle, in ms of the program clock (its low 32 bits).
    int startMs;
    float minVolume = 100.0f;
    float maxVolume = 127.0f;
    Poco::FastMutex mutex;
    // The ninth element always equals the first, so that the last segment leads back to it.
    std::atomic<int> levels[numLevels + 1] = {60, 70, 80, 90, 100, 90, 80, 70, 60};
    int sliders[numLevels] = {-1, -1, -1, -1, -1, -1, -1, -1};

private:
    // Position of the present moment in the cycle, in ms 0..period-1.
    long elapsedInCycle(long periodMs, bool moveStart);
    // The same for the moment now (the low 32 bits of the program clock in ms).
    long elapsedInCycleAt(long periodMs, uint32_t now, bool moveStart);
};
