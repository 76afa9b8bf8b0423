// The sample player's cost and latency.
// 1. BM_Mix: mixing 256 frames of 64 sounding voices at speeds spread over 0.5..2 (each
//    interpolated), as the audio callback does; core_pct is the share of one core this takes
//    in real time at 48 kHz (aim: under 5% of its processor time; the benchmark exits with
//    status 1 when it is missed).
// 2. Then the live output: what SDL grants for 48 kHz and 256 frames (rate, buffer, the
//    latency of one buffer) with the driver SDL_AUDIODRIVER names (SDL's choice when unset;
//    the disk driver to /dev/null when there is no sound device), and the processor share of
//    every thread while 64 voices sound through it for 3 s.

#include "platform/ofSoundMix.h"
#include "platform/ofSoundOutput.h"
#include "platform/ofSoundPlayer.h"
#include "support/Aims.h"
#include "support/KeptRuns.h"
#include "support/ThreadTimes.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int voices = 64;
constexpr int blockFrames = 256;
constexpr double rate = 48000;

// One second of a decaying tone at 48 kHz; stereo when channels is 2.
std::shared_ptr<ofSoundClip> toneClip(int channels) {
    auto clip = std::make_shared<ofSoundClip>();
    clip->channels = channels;
    clip->frames = 48000;
    for (std::size_t i = 0; i < clip->frames; ++i)
        for (int c = 0; c < channels; ++c)
            clip->samples.push_back(0.3f * std::exp(-3.0f * static_cast<float>(i) / 48000) *
                                    std::sin(0.05f * static_cast<float>(i) * (1 + c)));
    return clip;
}

double speedOf(int voice) {
    return 0.5 * std::pow(4.0, voice / double(voices - 1));
}

void BM_Mix(benchmark::State& state) {
    std::shared_ptr<ofSoundClip> clips[] = {toneClip(1), toneClip(2)};
    ofSoundMix mix;
    auto fill = [&] {
        for (int v = mix.getSounding(); v < voices; ++v) {
            clips[v % 2]->sounding++;
            mix.start({clips[v % 2], double(v * 700), speedOf(v), 0.5f, 0.4f, false});
        }
    };
    std::vector<float> out(2 * blockFrames);
    fill();
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        fill();
        mix.render(out.data(), blockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    double block = blockFrames / rate;
    double perBlock = seconds / double(state.iterations());
    // Wall time counts the waits of a loaded machine; processor time only the work.
    state.counters["core_pct_wall"] = 100 * perBlock / block;
    state.counters["core_pct_cpu"] = 100 * cpuSeconds / double(state.iterations()) / block;
    state.counters["us_per_block"] = perBlock * 1e6;
}
BENCHMARK(BM_Mix);

void liveOutput() {
    auto output = std::make_unique<ofSoundOutput>();
    if (!output->isOpen() && !std::getenv("SDL_AUDIODRIVER")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        output.reset();
        output = std::make_unique<ofSoundOutput>();
    }
    if (!output->isOpen()) {
        std::printf("live output: no sound device\n");
        return;
    }
    ofSetSoundOutput(output.get());
    std::printf("live output (%s): asked %d Hz, %d frames; granted %d Hz, %d frames = %.2f ms "
                "a buffer\n",
                std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "SDL's choice",
                ofSoundOutput::wantedRate, ofSoundOutput::wantedFrames, output->getRate(),
                output->getBufferFrames(), 1000.0 * output->getBufferFrames() / output->getRate());

    char path[] = "/tmp/te-sampler-bench-XXXXXX.wav";
    int fd = mkstemps(path, 4);
    if (fd < 0)
        return;
    close(fd);
    std::shared_ptr<ofSoundClip> clip = toneClip(1);
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 48000;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    sf_writef_float(file, clip->samples.data(), static_cast<sf_count_t>(clip->frames));
    sf_close(file);
    std::vector<ofSoundPlayer> players(voices);
    for (int v = 0; v < voices; ++v) {
        players[static_cast<std::size_t>(v)].load(path);
        players[static_cast<std::size_t>(v)].setSpeed(static_cast<float>(speedOf(v)));
        players[static_cast<std::size_t>(v)].setVolume(0.3f);
    }
    std::remove(path);

    ThreadTimes before(getpid());
    auto start = std::chrono::steady_clock::now();
    int least = voices;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        for (ofSoundPlayer& player : players)
            if (!player.isPlaying())
                player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200))
            least = std::min(least, output->getSoundingVoices());
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ThreadTimes after(getpid());
    std::printf("64 voices for %.1f s (at least %d sounding after the first 200 ms); processor "
                "share by thread:\n",
                wall, least);
    ThreadTimes::printUse(stdout, before, after, wall, 0.1);
    players.clear();
    ofSetSoundOutput(nullptr);
}
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    KeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    liveOutput();
    Aims aims;
    if (runs.has("BM_Mix"))
        aims.judge(runs.counter("BM_Mix", "core_pct_cpu") < 5,
                   "mixing 64 voices takes under 5 %% of a core (%.2f %%)",
                   runs.counter("BM_Mix", "core_pct_cpu"));
    return aims.finish();
}
