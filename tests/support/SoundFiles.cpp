/*
 * Writes float samples through libsndfile and makes a test tone that stays between 0.25 and 0.75.
 */
#include "SoundFiles.h"

#include <sndfile.h>

#include <cmath>

bool writeSoundFile(const std::string& path, const std::vector<float>& samples, int channels,
                    int rate, int format) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Integer division drops an incomplete last frame: 7 samples on 2 channels write 3 frames.
    sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    // The file is closed even after a short write.
    return sf_close(file) == 0 && ok;
}

std::vector<float> testTone(int frames) {
    std::vector<float> tone(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        tone[static_cast<std::size_t>(i)] =
            0.5f + 0.25f * std::sin(2.0f * 3.14159265f * static_cast<float>(i) / 37.0f);
    return tone;
}
