#include "ofSoundMix.h"

#include <algorithm>

ofSoundMix::ofSoundMix() {
    voices.reserve(maxVoices);
}

ofSoundMix::~ofSoundMix() {
    while (!voices.empty())
        end(voices.size() - 1);
}

void ofSoundMix::end(std::size_t index) {
    voices[index].clip->sounding--;
    voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(index));
}

void ofSoundMix::start(ofSoundVoice voice) {
    if (voice.alone) {
        for (std::size_t i = voices.size(); i-- > 0;)
            if (voices[i].clip == voice.clip)
                end(i);
    }
    if (voices.size() >= maxVoices)
        end(0);
    voices.push_back(std::move(voice));
}

void ofSoundMix::render(float* out, int frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (ofSoundVoice& v : voices) {
        const ofSoundClip& clip = *v.clip;
        const float* s = clip.samples.data();
        const std::size_t n = clip.frames;
        const std::size_t right = static_cast<std::size_t>(clip.channels) - 1;
        const std::size_t ch = static_cast<std::size_t>(clip.channels);
        double pos = v.position;
        for (int i = 0; i < frames; ++i) {
            std::size_t at = static_cast<std::size_t>(pos);
            if (at >= n)
                break;
            float frac = static_cast<float>(pos - static_cast<double>(at));
            const float* a = s + at * ch;
            // Past the last frame the sound fades to silence.
            float l1 = at + 1 < n ? a[ch] : 0.0f;
            float r1 = at + 1 < n ? a[ch + right] : 0.0f;
            out[2 * i] += v.left * (a[0] + frac * (l1 - a[0]));
            out[2 * i + 1] += v.right * (a[right] + frac * (r1 - a[right]));
            pos += v.step;
        }
        v.position = pos;
    }
    for (std::size_t i = voices.size(); i-- > 0;)
        if (voices[i].position >= static_cast<double>(voices[i].clip->frames))
            end(i);
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}
