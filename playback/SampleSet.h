#pragma once

#include "platform/ofSoundPlayer.h"

#include <memory>
#include <string>
#include <vector>

// One folder of sounds for the sample player: loaded once at start-up on the main thread,
// read only afterwards (by the note scheduler).
struct SampleSet {
    // Loads every wav and mp3 file of dir, in the folder's sorted order, writing a line for
    // each; true when at least one loaded. A relative dir lies in the data folder.
    bool init(std::string dir);

    std::string dir;
    // Why init loaded no sound (a missing folder, or one without sounds); also written to the
    // console.
    std::string problem;
    std::vector<std::unique_ptr<ofSoundPlayer>> players;
    // For each sound, its length to 0.99 of its end in ms.
    std::vector<int> lengthMs;
    // 0 fixed speed, 1 fitted to the note's duration, 2 following the pitch.
    int speedMode = 0;
};
