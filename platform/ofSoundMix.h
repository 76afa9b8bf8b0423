#pragma once

#include "ofSoundClip.h"

#include <memory>
#include <vector>

// One sounding start of a clip.
struct ofSoundVoice {
    std::shared_ptr<ofSoundClip> clip;
    // Position in frames of the clip, and clip frames advanced per output frame.
    double position = 0;
    double step = 1;
    float left = 1, right = 1;
    // Ends the clip's other voices when it starts (a player without multi-play).
    bool alone = false;
};

// Sums the sounding voices into stereo frames, at most maxVoices at once: a start beyond
// that ends the oldest voice. Not thread-safe: one thread (the audio callback) uses it.
class ofSoundMix {
public:
    static constexpr int maxVoices = 64;

    ofSoundMix();
    ~ofSoundMix();
    void start(ofSoundVoice voice);
    // Writes frames stereo frames (interleaved float, -1..1) and advances every voice.
    void render(float* out, int frames);
    int getSounding() const { return static_cast<int>(voices.size()); }

private:
    void end(std::size_t index);

    // Oldest first.
    std::vector<ofSoundVoice> voices;
};
