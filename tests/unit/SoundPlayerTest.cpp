/*
 * Tests the sound layer in four parts: how a directory lists and sorts sound files, how a player
 * clamps speed, volume and pan, how the mix caps and clips its voices, and full playback. For
 * playback, the DiskOutput fixture provides `output` and `folder`; its output writes the mix as
 * raw interleaved stereo floats to out.raw. Each disk test plays everything first, resets
 * `output`, and only then reads the file back and compares it, frame by frame, with what the
 * source predicts. The last test names an SDL audio driver that does not exist, to drive the
 * player's no-device path.
 */
#include "platform/ofDirectory.h"
#include "platform/ofSoundMix.h"
#include "platform/ofSoundOutput.h"
#include "platform/ofSoundPlayer.h"
#include "support/DiskOutput.h"
#include "support/SoundFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {
// Waits until the player's voices have ended (at most 5 s).
bool waitUntilSilent(const ofSoundPlayer& player) {
    // The deadline turns a voice that never ends into a failed check instead of a hung test.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player.isPlaying() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The check is repeated after the loop, so a timeout gives false even if the last sleep
    // crossed the deadline.
    return !player.isPlaying();
}

// Interleaved stereo floats of a raw file.
std::vector<float> readFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The integer division on the next line drops a trailing partial float.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values(bytes.size() / sizeof(float));
    // The bytes are taken as native floats with left and right interleaved, so frame f is at index
    // 2f and 2f+1.
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(values.size() * 4),
              reinterpret_cast<char*>(values.data()));
    return values;
}

// Linear interpolation of the mono source at a fractional frame, silent past its end.
float sourceAt(const std::vector<float>& source, double at) {
    // The position splits into a whole frame and a fraction; for example 2.5 gives i 2 and frac
    // 0.5, the midpoint between frames 2 and 3.
    std::size_t i = static_cast<std::size_t>(at);
    float frac = static_cast<float>(at - static_cast<double>(i));
    // Past the last frame the neighbour counts as silence, so the final frame ramps toward zero.
    float next = i + 1 < source.size() ? source[i + 1] : 0.0f;
    return source[i] + frac * (next - source[i]);
}
} // namespace

TEST(Directory, ListsSoundFilesNumbersFirstByValueThenByName) {
    std::string folder = makeTempFolder();
    for (const char* name :
         {"10.wav", "9.WAV", "02.mp3", "b.wav", "a.Mp3", "1a.wav", "x.txt", "wav"})
        std::ofstream(folder + "/" + name) << "x";
    std::filesystem::create_directory(folder + "/7.wav");
    ofDirectory dir;
    dir.allowExt("mp3");
    dir.allowExt("wav");
    // Six of the eight entries pass. x.txt has another extension, "wav" has none, and 7.wav is a
    // directory. Matching ignores case, so 9.WAV and a.Mp3 count.
    ASSERT_EQ(dir.listDir(folder), 6u);
    dir.sort();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < dir.size(); ++i)
        names.push_back(dir.getName(i));
    // Names whose stem is a number come first, ordered by value (2, 9, 10). 1a.wav does not sort
    // by its leading 1; it falls among the named entries.
    EXPECT_EQ(names,
              (std::vector<std::string>{"02.mp3", "9.WAV", "10.wav", "1a.wav", "a.Mp3", "b.wav"}));
    EXPECT_EQ(dir.getPath(0), folder + "/02.mp3");
    // A strict weak order: irreflexive, asymmetric, equal numbers told apart by name.
    for (const std::string& a : names) {
        EXPECT_FALSE(ofDirectory::comesBefore(a, a)) << a;
        for (const std::string& b : names)
            EXPECT_FALSE(ofDirectory::comesBefore(a, b) && ofDirectory::comesBefore(b, a));
    }
    // Equal values fall back to the name: "2.mp3" comes before "2.wav".
    EXPECT_TRUE(ofDirectory::comesBefore("2.mp3", "2.wav"));
    // "002" and "2" have the same value, so the full names decide.
    EXPECT_TRUE(ofDirectory::comesBefore("002.wav", "2.wav"));
    // A folder that does not exist yields zero entries rather than an error.
    EXPECT_EQ(dir.listDir(folder + "/missing"), 0u);
    std::filesystem::remove_all(folder);
}

// Each row passes one value to all three setters. Volume is held to [0,1], pan to [-1,1], and
// speed to [minSpeed,maxSpeed]. A zero or negative speed becomes minSpeed. NaN gives speed 1 and
// volume and pan 0.
TEST(SoundPlayer, SpeedVolumeAndPanAreClamped) {
    struct Row {
        float given, speed, volume, pan;
    } rows[] = {
        {0.5f, 0.5f, 0.5f, 0.5f},
        {2.0f, 2.0f, 1.0f, 1.0f},
        {-0.5f, ofSoundPlayer::minSpeed, 0.0f, -0.5f},
        {-3.0f, ofSoundPlayer::minSpeed, 0.0f, -1.0f},
        {0.0f, ofSoundPlayer::minSpeed, 0.0f, 0.0f},
        {1000.0f, ofSoundPlayer::maxSpeed, 1.0f, 1.0f},
        {NAN, 1.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        // Each row gets a new player, so no setting carries over from the row before.
        ofSoundPlayer player;
        player.setSpeed(row.given);
        player.setVolume(row.given);
        player.setPan(row.given);
        EXPECT_EQ(player.getSpeed(), row.speed) << row.given;
        EXPECT_EQ(player.getVolume(), row.volume) << row.given;
        EXPECT_EQ(player.getPan(), row.pan) << row.given;
    }
}

TEST(SoundPlayer, MixCapsSoundingVoicesByEndingTheOldest) {
    auto clip = std::make_shared<ofSoundClip>();
    clip->samples.assign(1000, 0.01f);
    clip->frames = 1000;
    auto first = std::make_shared<ofSoundClip>();
    first->samples.assign(1000, 0.01f);
    first->frames = 1000;
    ofSoundMix mix;
    // The test raises `sounding` before each start; the mix lowers it when it ends a voice. That
    // is how `first` drops from 1 to 0 when the cap is reached.
    first->sounding = 1;
    mix.start({first, 0, 1, 1, 1, false});
    // Starting `first` plus maxVoices more voices is one too many, so the oldest, `first`, is
    // ended.
    for (int i = 0; i < ofSoundMix::maxVoices; ++i) {
        clip->sounding++;
        mix.start({clip, 0, 1 + 0.01 * i, 1, 1, false});
    }
    EXPECT_EQ(mix.getSounding(), ofSoundMix::maxVoices);
    EXPECT_EQ(first->sounding, 0);
    EXPECT_EQ(clip->sounding, ofSoundMix::maxVoices);
    // 64 voices of 0.01 sum to 0.64; with 0.02 each the sum is cut at 1.
    std::vector<float> out(2 * 8);
    // Eight frames of interleaved stereo fill the 16 floats.
    mix.render(out.data(), 8);
    EXPECT_NEAR(out[0], 0.64f, 1e-5);
    std::fill(clip->samples.begin(), clip->samples.end(), 0.02f);
    // The second render continues the same voices. At 0.02 each the raw sum is 1.28, so the right
    // channel of the first frame is clipped to exactly 1.
    mix.render(out.data(), 8);
    EXPECT_EQ(out[1], 1.0f);
    // A player without multi-play ends its clip's earlier voices.
    clip->sounding++;
    // The final true argument makes this start end every earlier voice of clip, so maxVoices
    // voices shrink to one.
    mix.start({clip, 0, 1, 1, 1, true});
    EXPECT_EQ(mix.getSounding(), 1);
    EXPECT_EQ(clip->sounding, 1);
}

TEST_F(DiskOutput, PlaysEachSoundAtItsSpeedVolumeAndPan) {
    ASSERT_TRUE(output->isOpen());
    const int rate = output->getRate();
    std::vector<float> mono = testTone(1200);
    // The stereo file's right channel is the left channel scaled by -1/2, so channel mixing can be
    // told apart.
    std::vector<float> stereo;
    for (float s : mono) {
        stereo.push_back(s);
        stereo.push_back(-s / 2);
    }
    ASSERT_TRUE(
        writeSoundFile(folder + "/mono.wav", mono, 1, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(
        writeSoundFile(folder + "/stereo.wav", stereo, 2, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    struct Row {
        const char* file;
        float speed, volume, pan;
    } rows[] = {
        {"mono.wav", 1, 1, 0},     {"mono.wav", 2, 0.5f, -0.5f}, {"mono.wav", 0.5f, 0.8f, 1},
        {"mono.wav", 1.3f, 3, -2}, {"stereo.wav", 1, 1, 0.25f},
    };
    for (const Row& row : rows) {
        ofSoundPlayer player;
        ASSERT_TRUE(player.load(folder + "/" + row.file));
        player.setSpeed(row.speed);
        player.setVolume(row.volume);
        player.setPan(row.pan);
        player.play();
        EXPECT_TRUE(player.isPlaying());
        EXPECT_TRUE(waitUntilSilent(player)) << row.file << " " << row.speed;
    }
    // The output is closed before out.raw is read, after every row has gone silent.
    output.reset();

    std::vector<float> out = readFloats(folder + "/out.raw");
    std::size_t frame = 0;
    for (const Row& row : rows) {
        bool isStereo = std::string(row.file) == "stereo.wav";
        // Gains traced: the row with volume 0.5 and pan -0.5 gives left 0.5 and right 0.25. The
        // row with volume 3 and pan -2 clamps to 1 and -1, giving left 1 and right 0.
        float volume = std::clamp(row.volume, 0.0f, 1.0f), pan = std::clamp(row.pan, -1.0f, 1.0f);
        float left = volume * std::min(1.0f, 1 - pan), right = volume * std::min(1.0f, 1 + pan);
        // The gaps between sounds are silent, so the first non-zero frame marks where the next
        // sound starts.
        while (frame < out.size() / 2 && out[2 * frame] == 0 && out[2 * frame + 1] == 0)
            ++frame;
        ASSERT_LT(frame, out.size() / 2) << "no sound for " << row.file << " " << row.speed;
        // At speed s a sound lasts ceil(1200/s) frames: 600 at 2, 2400 at 0.5, and ceil(923.08) =
        // 924 at 1.3.
        std::size_t frames = static_cast<std::size_t>(std::ceil(mono.size() / row.speed));
        for (std::size_t i = 0; i < frames; ++i, ++frame) {
            // Output frame i reads the source at i·speed, interpolated linearly by sourceAt.
            double at = static_cast<double>(i) * row.speed;
            float l = sourceAt(mono, at);
            float r = isStereo ? -l / 2 : l;
            ASSERT_NEAR(out[2 * frame], left * l, 1e-5) << row.file << " " << row.speed << " " << i;
            ASSERT_NEAR(out[2 * frame + 1], right * r, 1e-5)
                << row.file << " " << row.speed << " " << i;
        }
        // The frame right after the expected length must be silent, which proves the sound
        // stopped.
        EXPECT_EQ(out[2 * frame], 0.0f) << "sound past the end, " << row.file << " " << row.speed;
    }
}

TEST_F(DiskOutput, LoadsMp3AndMeasuresPositions) {
    // A half-second 440 Hz tone at amplitude 0.5 is encoded as MPEG layer III through libsndfile.
    const int rate = 44100;
    std::vector<float> tone(static_cast<std::size_t>(rate / 2));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / rate);
    ASSERT_TRUE(writeSoundFile(folder + "/tone.mp3", tone, 1, rate,
                               SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    ofSoundPlayer player;
    ASSERT_TRUE(player.load(folder + "/tone.mp3"));
    // The position is a fraction of the length: 0.99 of 500 ms is about 495 ms.
    player.setPosition(0.99f);
    // The decoder may add a little silence at the start and the end.
    EXPECT_NEAR(player.getPositionMS(), 495, 60);
    player.setPosition(0);
    EXPECT_EQ(player.getPositionMS(), 0);
    player.play();
    EXPECT_TRUE(waitUntilSilent(player));
    output.reset();
    // What was mixed has the tone's strength: 0.5 / sqrt(2) on each side.
    std::vector<float> out = readFloats(folder + "/out.raw");
    double sum = 0;
    std::size_t loud = 0;
    // The RMS is taken over the non-zero left samples only, so silence between sounds does not
    // dilute it.
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        if (out[i] != 0) {
            sum += double(out[i]) * out[i];
            ++loud;
        }
    ASSERT_GT(loud, tone.size() / 2);
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(loud)), 0.5 / std::sqrt(2.0), 0.05);
    ofSoundPlayer broken;
    std::ofstream(folder + "/broken.wav") << "not a sound";
    // A file holding plain text fails to load and leaves the player unloaded.
    EXPECT_FALSE(broken.load(folder + "/broken.wav"));
    EXPECT_FALSE(broken.isLoaded());
}

TEST(SoundPlayer, WithoutSoundDeviceSaysSoOnceAndStaysSilent) {
    std::string folder = makeTempFolder();
    ASSERT_TRUE(writeSoundFile(folder + "/a.wav", testTone(4800), 1, 48000,
                               SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // SDL chooses its audio driver from this variable, so an unknown name makes opening the device
    // fail.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStdout();
    {
        ofSoundOutput output;
        ofSetSoundOutput(&output);
        ofSoundPlayer first, second;
        // Loading still works without a device; only playing is cut off.
        EXPECT_TRUE(first.load(folder + "/a.wav"));
        EXPECT_TRUE(second.load(folder + "/a.wav"));
        for (int i = 0; i < 3; ++i) {
            first.play();
            second.play();
        }
        EXPECT_FALSE(output.isOpen());
        EXPECT_FALSE(first.isPlaying());
        EXPECT_FALSE(second.isPlaying());
        EXPECT_EQ(output.getSoundingVoices(), 0);
        // The output is unregistered before it leaves scope at the end of the block.
        ofSetSoundOutput(nullptr);
    }
    std::string said = testing::internal::GetCapturedStdout();
    std::size_t first = said.find("no sound output");
    ASSERT_NE(first, std::string::npos) << said;
    // A second search, starting after the first match, shows six plays on two players printed the
    // notice only once.
    EXPECT_EQ(said.find("no sound output", first + 1), std::string::npos) << said;
    std::filesystem::remove_all(folder);
}
