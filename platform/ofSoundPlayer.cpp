/*
 * Turns the player's current settings into a voice at each play and hands it to the output chosen
 * at load.
 */
#include "ofSoundPlayer.h"

#include "ofFileUtils.h"
#include "ofSoundOutput.h"

#include <algorithm>
#include <cmath>

bool ofSoundPlayer::load(const std::string& fileName, bool /*stream*/) {
    clip = ofSoundClip::load(ofToDataPath(fileName));
    startFrame = 0;
    // output is set only together with a clip, and play tests clip first, so a null output is
    // never used.
    if (clip)
        output = &ofGetSoundOutput();
    return clip != nullptr;
}

void ofSoundPlayer::play() {
    if (!clip || !output->isOpen())
        return;
    ofSoundVoice voice;
    voice.clip = clip;
    voice.position = static_cast<double>(startFrame);
    // With speed 1, a clip at 44100 and a device at 48000, step is 0.91875 clip frames per output
    // frame.
    voice.step = static_cast<double>(speed) * clip->rate / output->getRate();
    // Balance: the far side is turned down, the near side stays at the volume.
    voice.left = volume * std::min(1.0f, 1.0f - pan);
    voice.right = volume * std::min(1.0f, 1.0f + pan);
    voice.alone = !multiPlay;
    // Raised before queuing; the output or the mix lowers it when the voice is dropped or ends.
    clip->sounding++;
    output->start(std::move(voice));
}

void ofSoundPlayer::setPosition(float fraction) {
    if (!clip)
        return;
    double f = std::isnan(fraction) ? 0.0 : std::clamp(static_cast<double>(fraction), 0.0, 1.0);
    // 0.5 of a 1000-frame clip is frame 500; 1 is the very end, where a voice ends in its first
    // buffer.
    startFrame = static_cast<std::size_t>(std::lround(f * static_cast<double>(clip->frames)));
}

int ofSoundPlayer::getPositionMS() const {
    if (!clip)
        return 0;
    // Reports the start frame, not the playing position: 22050 at a rate of 44100 is 500 ms.
    return static_cast<int>(static_cast<long long>(startFrame) * 1000 / clip->rate);
}

void ofSoundPlayer::setSpeed(float value) {
    speed = std::isnan(value) ? 1.0f : std::clamp(value, minSpeed, maxSpeed);
}

void ofSoundPlayer::setVolume(float value) {
    volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void ofSoundPlayer::setPan(float value) {
    pan = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}
