/*
 * Decodes a whole file with libsndfile into a clip of at most two channels: mono stays mono, and a
 * file of two or more channels keeps its first two.
 */
#include "ofSoundClip.h"

#include <sndfile.h>

#include <algorithm>

std::shared_ptr<ofSoundClip> ofSoundClip::load(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return nullptr;
    auto clip = std::make_shared<ofSoundClip>();
    int fileChannels = info.channels;
    clip->channels = fileChannels >= 2 ? 2 : 1;
    clip->rate = info.samplerate;
    // Decoders such as mp3 may not know the length ahead: read in blocks to the end.
    std::vector<float> block(4096 * static_cast<std::size_t>(std::max(fileChannels, 1)));
    sf_count_t got;
    while (fileChannels > 0 && (got = sf_readf_float(file, block.data(), 4096)) > 0) {
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = &block[static_cast<std::size_t>(f * fileChannels)];
            clip->samples.push_back(frame[0]);
            if (clip->channels == 2)
                clip->samples.push_back(frame[1]);
        }
    }
    sf_close(file);
    // A five-channel file of 1000 frames yields 2000 samples, so frames is 1000. A file with no
    // channels reads nothing and is refused below.
    clip->frames = clip->samples.size() / static_cast<std::size_t>(clip->channels);
    if (clip->frames == 0 || clip->rate <= 0)
        return nullptr;
    return clip;
}
