/*
 * Mixes voices into stereo output, keeping the list oldest first. start appends a voice. render
 * adds each voice by linear interpolation between neighbouring clip frames, removes the voices
 * that ran past their clip and clamps the sum. Every removal goes through end, which lowers the
 * clip's sounding count, so the count drops once a clip's last voice stops.
 */
#include "ofSoundMix.h"

#include <algorithm>

ofSoundMix::ofSoundMix() {
    // start keeps the list at or below maxVoices, so with this reserve adding a voice on the audio
    // thread never reallocates.
    voices.reserve(maxVoices);
}

ofSoundMix::~ofSoundMix() {
    // Ending each voice here lowers sounding for the voices still in the mix.
    while (!voices.empty())
        end(voices.size() - 1);
}

void ofSoundMix::end(std::size_t index) {
    voices[index].clip->sounding--;
    // erase keeps the rest in order, so index 0 stays the oldest.
    voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(index));
}

void ofSoundMix::start(ofSoundVoice voice) {
    if (voice.alone) {
        // Walking backwards keeps the indices not yet visited valid while end erases.
        for (std::size_t i = voices.size(); i-- > 0;)
            if (voices[i].clip == voice.clip)
                end(i);
    }
    if (voices.size() >= maxVoices)
        end(0);
    voices.push_back(std::move(voice));
}

namespace {
// Adds one voice of a clip of Channels channels (1 or 2) to out; returns where it got to.
template <std::size_t Channels> double addVoice(const ofSoundVoice& v, float* out, int frames) {
    const float* s = v.clip->samples.data();
    const std::size_t n = v.clip->frames;
    // For a mono clip right is 0, so both sides read the same sample; for stereo it reaches the
    // frame's second sample.
    const std::size_t right = Channels - 1;
    double pos = v.position;
    // Frames whose two neighbours both lie inside the clip need no end checks.
    double room = (static_cast<double>(n) - 1 - pos) / v.step;
    // With 100 clip frames, position 0 and step 1, room is 99, so up to 98 frames take the fast
    // path; the last one, at position 97, reads frames 97 and 98. A position past the end gives a
    // negative room and 0 safe frames.
    int safe = room > 1 ? std::min(frames, static_cast<int>(room) - 1) : 0;
    int i = 0;
    for (; i < safe; ++i) {
        std::size_t at = static_cast<std::size_t>(pos);
        float frac = static_cast<float>(pos - static_cast<double>(at));
        const float* a = s + at * Channels;
        out[2 * i] += v.left * (a[0] + frac * (a[Channels] - a[0]));
        out[2 * i + 1] += v.right * (a[right] + frac * (a[Channels + right] - a[right]));
        pos += v.step;
    }
    for (; i < frames; ++i) {
        std::size_t at = static_cast<std::size_t>(pos);
        // A voice whose clip ends mid-buffer adds nothing to the rest of the buffer.
        if (at >= n)
            break;
        float frac = static_cast<float>(pos - static_cast<double>(at));
        const float* a = s + at * Channels;
        // Past the last frame the sound fades to silence.
        float l1 = at + 1 < n ? a[Channels] : 0.0f;
        float r1 = at + 1 < n ? a[Channels + right] : 0.0f;
        out[2 * i] += v.left * (a[0] + frac * (l1 - a[0]));
        out[2 * i + 1] += v.right * (a[right] + frac * (r1 - a[right]));
        pos += v.step;
    }
    return pos;
}
} // namespace

void ofSoundMix::render(float* out, int frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (ofSoundVoice& v : voices)
        v.position =
            v.clip->channels == 2 ? addVoice<2>(v, out, frames) : addVoice<1>(v, out, frames);
    for (std::size_t i = voices.size(); i-- > 0;)
        if (voices[i].position >= static_cast<double>(voices[i].clip->frames))
            end(i);
    // Two voices at 0.8 sum to 1.6 and are held at 1.0.
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}
