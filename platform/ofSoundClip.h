#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// One sound file decoded whole into memory: float frames at the file's own rate, one or two
// channels. Immutable once made, except the count of its sounding voices.
//
// Threads: load on any thread; the frames are read by the audio callback thread; `sounding`
// is raised by the thread that starts a voice and lowered by the audio callback thread.
class ofSoundClip {
public:
    // Decodes a wav or mp3 file; nullptr when it cannot be read or holds no frames.
    static std::shared_ptr<ofSoundClip> load(const std::string& path);

    // Interleaved samples, `channels` per frame (1 or 2).
    std::vector<float> samples;
    std::size_t frames = 0;
    int channels = 1;
    int rate = 48000;
    // Voices of this clip started and not yet ended.
    std::atomic<int> sounding{0};
};
