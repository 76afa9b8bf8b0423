#pragma once

#include "SampleSet.h"
#include "platform/ofxIniSettings.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The sample player: plays a sound of a configured folder for each note of a melody whose
// destination is the sample player. Folders load at start-up; a note only rewinds, sets and
// starts a sound already in memory.
//
// Threads: init and getNames on the main thread; send on the note scheduler thread. `sets`
// does not change after init, so no lock is taken; usePan is written by the main thread.
class AudioSampler {
public:
    AudioSampler();
    virtual ~AudioSampler();

    // Reads "sampledirs" and "samplespeedctl" and loads the folders; what went wrong with
    // them is kept in `problems`.
    void init(ofxIniSettings& settings);
    // Plays the sound of one note; x and y are its place on the picture, 0..1. It has no
    // note-off: the sound plays to its end.
    void send(int channelNumber, int note, int velocity, int durationMs, float x, float y);
    // "index dir" for each set, for the panels.
    std::vector<std::string> getNames();

    std::vector<std::unique_ptr<SampleSet>> sets;
    // The folders that loaded no sound and why, one sentence each, separated by "; ".
    std::string problems;
    // Pan and attenuation come from the panning.
    std::atomic<bool> usePan{false};
};
