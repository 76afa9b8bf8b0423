/*
 * Owns the SDL audio device and hands voices from any thread to the callback thread. start queues
 * into starts under startsMutex. Each callback swaps that queue into taken, moves its voices into
 * the mix, renders the buffer and publishes the voice count. The player raises a clip's sounding
 * before start, and every path here that drops a voice instead of mixing it lowers the count
 * again.
 */
#include "ofSoundOutput.h"

#include "ofConsole.h"

#include <SDL.h>

#include <ostream>

ofSoundOutput::ofSoundOutput() {
    // Both queues are reserved to maxVoices, and fill swaps them, so the capacity passes between
    // them and queuing under the lock does not reallocate.
    starts.reserve(ofSoundMix::maxVoices);
    taken.reserve(ofSoundMix::maxVoices);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ofConsoleOut() << "no sound output (" << SDL_GetError() << "), samples stay silent"
                       << std::endl;
        return;
    }
    audioStarted = true;
    SDL_AudioSpec want{};
    want.freq = wantedRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = wantedFrames;
    want.callback = &ofSoundOutput::callback;
    want.userdata = this;
    SDL_AudioSpec got{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &got,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        ofConsoleOut() << "no sound output (" << SDL_GetError() << "), samples stay silent"
                       << std::endl;
        return;
    }
    rate = got.freq;
    bufferFrames = got.samples;
    // The device opens paused; this starts the callbacks.
    SDL_PauseAudioDevice(device, 0);
}

ofSoundOutput::~ofSoundOutput() {
    // Closing the device first stops the callback before the queued voices are released below.
    if (device != 0)
        SDL_CloseAudioDevice(device);
    if (audioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (ofSoundVoice& v : starts)
        v.clip->sounding--;
}

void ofSoundOutput::start(ofSoundVoice voice) {
    if (device != 0) {
        std::lock_guard<std::mutex> hold(startsMutex);
        if (starts.size() < ofSoundMix::maxVoices) {
            starts.push_back(std::move(voice));
            return;
        }
    }
    // The voice is dropped because the device is closed or the queue is full, so the count the
    // player raised is lowered here.
    voice.clip->sounding--;
}

void ofSoundOutput::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* output = static_cast<ofSoundOutput*>(self);
    // A stereo float frame is 8 bytes, so a 2048-byte buffer holds 256 frames.
    output->fill(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void ofSoundOutput::fill(float* out, int frames) {
    {
        std::lock_guard<std::mutex> hold(startsMutex);
        // Only the swap runs under the lock, so mixing never delays a start.
        taken.swap(starts);
    }
    for (ofSoundVoice& v : taken)
        mix.start(std::move(v));
    taken.clear();
    mix.render(out, frames);
    sounding = mix.getSounding();
}

namespace {
std::mutex installedMutex;
ofSoundOutput* installedOutput = nullptr;
} // namespace

ofSoundOutput& ofGetSoundOutput() {
    std::lock_guard<std::mutex> hold(installedMutex);
    if (installedOutput)
        return *installedOutput;
    // Never destroyed: sounds may still ring while the process ends.
    static ofSoundOutput* own = new ofSoundOutput();
    return *own;
}

void ofSetSoundOutput(ofSoundOutput* output) {
    std::lock_guard<std::mutex> hold(installedMutex);
    // Not owned: the caller keeps the output alive for as long as it is installed.
    installedOutput = output;
}
