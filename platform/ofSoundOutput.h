#pragma once

#include "ofSoundMix.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The sound device: an SDL audio output (stereo float, 48 kHz asked, 256 frames a buffer
// asked) that mixes the started voices. The driver follows SDL_AUDIODRIVER. With no device
// it says so once on the console and stays silent.
//
// Threads: made and destroyed on one thread (the main thread at start-up, or a test); start
// from any thread (the note scheduler); the mix runs on SDL's audio callback thread.
// Locks: `startsMutex` guards `starts` only. It is innermost and held just to queue or take
// the starts, never across the mix, the console or a file, so a start never waits on a mix.
class ofSoundOutput {
public:
    static constexpr int wantedRate = 48000;
    static constexpr int wantedFrames = 256;

    ofSoundOutput();
    ~ofSoundOutput();
    ofSoundOutput(const ofSoundOutput&) = delete;
    ofSoundOutput& operator=(const ofSoundOutput&) = delete;

    bool isOpen() const { return device != 0; }
    // What the device granted.
    int getRate() const { return rate; }
    int getBufferFrames() const { return bufferFrames; }
    // Queues a voice for the next buffer; dropped when closed or when maxVoices wait already.
    void start(ofSoundVoice voice);
    // Voices sounding after the last buffer.
    int getSoundingVoices() const { return sounding; }

private:
    static void callback(void* self, std::uint8_t* stream, int bytes);
    void fill(float* out, int frames);

    std::uint32_t device = 0;
    bool audioStarted = false;
    int rate = wantedRate;
    int bufferFrames = 0;
    std::mutex startsMutex;
    std::vector<ofSoundVoice> starts;
    // Used by the callback only.
    std::vector<ofSoundVoice> taken;
    ofSoundMix mix;
    std::atomic<int> sounding{0};
};

// The output sound players use: the one installed with ofSetSoundOutput, else the process's
// own, opened on first use and kept until the process ends. Any thread.
ofSoundOutput& ofGetSoundOutput();
// Installs an output (a test's); nullptr goes back to the process's own.
void ofSetSoundOutput(ofSoundOutput* output);
