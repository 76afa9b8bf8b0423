#pragma once

#include "ofSoundClip.h"

#include <memory>
#include <string>

class ofSoundOutput;

// A sound file loaded whole into memory and started on the sound output (ofGetSoundOutput
// at load). Each play starts a voice with the player's current position, speed, volume and
// pan; with multi-play the voices overlap, otherwise a play ends the player's earlier voices.
// Values are clamped: speed to minSpeed..maxSpeed, volume to 0..1, pan to -1 (left)..1.
//
// Threads: load on the main thread at start-up; after that one thread at a time sets and
// plays (the note scheduler), while the voices sound on the audio callback thread.
class ofSoundPlayer {
public:
    static constexpr float minSpeed = 1.0f / 16;
    static constexpr float maxSpeed = 16.0f;

    // Decodes a wav or mp3 file (a relative path is taken in the data folder); streaming is
    // not offered, the whole sound is always loaded.
    bool load(const std::string& fileName, bool stream = false);
    bool isLoaded() const { return clip != nullptr; }
    void setMultiPlay(bool multi) { multiPlay = multi; }
    void play();
    // True while a voice of this player sounds or waits for the next buffer.
    bool isPlaying() const { return clip && clip->sounding > 0; }

    // Where the next play starts, as a fraction 0..1 of the sound's length.
    void setPosition(float fraction);
    int getPositionMS() const;
    void setSpeed(float value);
    void setVolume(float value);
    void setPan(float value);
    float getSpeed() const { return speed; }
    float getVolume() const { return volume; }
    float getPan() const { return pan; }

private:
    std::shared_ptr<ofSoundClip> clip;
    ofSoundOutput* output = nullptr;
    std::size_t startFrame = 0;
    float speed = 1, volume = 1, pan = 0;
    bool multiPlay = false;
};
