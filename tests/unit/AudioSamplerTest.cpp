/*
 * These tests cover AudioSampler. It loads the sample folders named in "sampledirs", pairs them
 * with the speed modes in "samplespeedctl", and for each note picks the set and sound to play with
 * a speed, pan and volume. The tones are 8 kHz 16-bit wav files in the DiskOutput folder, played
 * in real time on SDL's disk driver. So the note test waits for earlier sounds to end before
 * checking which players are playing. Panning, the note range and Scale are shared statics and are
 * reset around each test.
 */
#include "playback/AudioSampler.h"
#include "engine/Analyzer.h"
#include "engine/Panning.h"
#include "engine/Scale.h"
#include "support/DiskOutput.h"
#include "support/ProcessStatics.h"
#include "support/SoundFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Sample folders of real wav files, played on SDL's disk driver in real time.
class SamplerFolders : public DiskOutput {
protected:
    void SetUp() override {
        DiskOutput::SetUp();
        resetProcessStatics();
    }
    void TearDown() override {
        // The sampler and its players are destroyed before DiskOutput::TearDown runs.
        sampler.reset();
        resetProcessStatics();
        DiskOutput::TearDown();
    }

    // count sounds of ms milliseconds at 8 kHz in folder/name, named 0.wav, 1.wav, ...
    void makeSounds(const std::string& name, int count, int ms) {
        std::filesystem::create_directory(folder + "/" + name);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(writeSoundFile(folder + "/" + name + "/" + std::to_string(i) + ".wav",
                                       testTone(8 * ms), 1, 8000,
                                       SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }

    // Loads the folders ("sampledirs", where @ stands for the test folder) with the speed
    // modes; gives the console text.
    std::string load(std::string dirs, const std::string& modes) {
        for (std::size_t at; (at = dirs.find('@')) != std::string::npos;)
            dirs.replace(at, 1, folder);
        // The temporary stream is closed at the end of this statement, before settings.load reads
        // the file.
        std::ofstream(folder + "/config.ini")
            << "sampledirs=" << dirs << "\nsamplespeedctl=" << modes << "\n";
        ofxIniSettings settings;
        settings.load(folder + "/config.ini");
        sampler = std::make_unique<AudioSampler>();
        testing::internal::CaptureStdout();
        sampler->init(settings);
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<AudioSampler> sampler;
};

bool anyPlaying(const AudioSampler& sampler) {
    for (const auto& set : sampler.sets)
        for (const auto& player : set->players)
            if (player->isPlaying())
                return true;
    return false;
}
} // namespace

TEST_F(SamplerFolders, LoadsFoldersAndPairsSpeedModesByListedPosition) {
    makeSounds("a", 2, 100);
    std::ofstream(folder + "/a/2.wav") << "not a sound";
    makeSounds("b", 1, 1000);
    makeSounds("c", 1, 50);
    std::filesystem::create_directory(folder + "/quiet");
    std::ofstream(folder + "/quiet/notes.txt") << "no sound";
    // Modes cycle over the non-empty listed entries, counting the missing folder but not the empty
    // one. a, missing, b and c fall on pitch, duration, pitch and duration, so a and b get mode 2
    // and c gets 1. Only the three folders that hold sounds become sets. The text file in a is
    // reported as not loaded.
    std::string said = load(" @/a ;@/missing;; @/b;@/c;@/quiet", "pitch; duration");
    ASSERT_EQ(sampler->sets.size(), 3u) << said;
    std::vector<std::string> names = {"0 " + folder + "/a", "1 " + folder + "/b",
                                      "2 " + folder + "/c"};
    EXPECT_EQ(sampler->getNames(), names);
    EXPECT_EQ(sampler->sets[0]->speedMode, 2);
    EXPECT_EQ(sampler->sets[1]->speedMode, 2);
    EXPECT_EQ(sampler->sets[2]->speedMode, 1);
    EXPECT_EQ(sampler->sets[0]->players.size(), 2u);
    EXPECT_EQ(sampler->sets[1]->lengthMs, std::vector<int>{990});
    // A folder that is missing or holds no sound is said to be so.
    EXPECT_EQ(said, "loading from " + folder + "/a\nloaded 0.wav 99 ms \nloaded 1.wav 99 ms \n" +
                        "not loaded 2.wav\nloading from " + folder + "/missing\nsample folder " +
                        folder + "/missing is missing\nloading from " + folder +
                        "/b\nloaded 0.wav 990 ms \nloading from " + folder +
                        "/c\nloaded 0.wav 49 ms \nloading from " + folder +
                        "/quiet\nsample folder " + folder + "/quiet has no sound\n");
    // problems joins the folder complaints with "; ".
    EXPECT_EQ(sampler->problems, "sample folder " + folder + "/missing is missing; sample folder " +
                                     folder + "/quiet has no sound");
    load("@/a;@/a;@/a", "pitch;duration");
    EXPECT_EQ(sampler->sets[0]->speedMode, 2);
    EXPECT_EQ(sampler->sets[1]->speedMode, 1);
    EXPECT_EQ(sampler->sets[2]->speedMode, 2);
    load("@/a;@/a", "");
    EXPECT_EQ(sampler->sets[1]->speedMode, 0);
}

TEST_F(SamplerFolders, NotePicksSetSoundSpeedPanAndVolume) {
    makeSounds("fixed", 12, 100);
    makeSounds("duration", 2, 1000);
    makeSounds("pitch", 2, 100);
    load("@/fixed;@/duration;@/pitch", "fixed;duration;pitch");
    ASSERT_EQ(sampler->sets.size(), 3u);
    struct Row {
        int channel, note, velocity, durationMs;
        float x;
        bool usePan;
        // Expected: -1 for no sound.
        int set, sound;
        float speed, pan, volume;
    } rows[] = {
        {0, 60, 127, 200, 0.25f, false, 0, 0, 1, -0.5f, 1},
        {3, 72, 64, 200, 1, false, 0, 0, 1, 1, 64 / 127.0f},
        {256 + 2, 61, 200, 200, 0.5f, false, 0, 1, 1, 0, 1},
        {-1, 62, 0, 200, -1, false, 0, 2, 1, -1, 0},
        {1, 60, 100, 495, 0.75f, false, 1, 0, 2, 0.5f, 100 / 127.0f},
        {4, 61, 100, 10, 0.75f, false, 1, 1, ofSoundPlayer::maxSpeed, 0.5f, 100 / 127.0f},
        {2, 75, 100, 100, 0.5f, false, 2, 1, 2, 0, 100 / 127.0f},
        {5, 51, 100, 100, 0.5f, false, 2, 1, 0.5f, 0, 100 / 127.0f},
        // The listener at (0.5, 0.5) with scale 2: pan (0.9 - 0.5) * 2 * 2, held at 1; level
        // 50 - 0.4 * 0.4 * 2 * 100 = 18.
        {2, 63, 50, 100, 0.9f, true, 2, 1, 1, 1, 18 / 127.0f},
        {0, 0, 100, 200, 0.5f, false, -1, 0, 0, 0, 0},
        {0, -3, 100, 200, 0.5f, false, -1, 0, 0, 0, 0},
        {0, 60, 100, 0, 0.5f, false, -1, 0, 0, 0, 0},
        {0, 60, 100, -5, 0.5f, false, -1, 0, 0, 0, 0},
    };
    panning.offsetX = 0.5f;
    panning.offsetY = 0.5f;
    panning.scale = 2.0f;
    for (const Row& row : rows) {
        // Up to 5 s is allowed for the previous row's sound to end, so the isPlaying checks below
        // see only this note.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (anyPlaying(*sampler) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(anyPlaying(*sampler));
        sampler->usePan = row.usePan;
        sampler->send(row.channel, row.note, row.velocity, row.durationMs, row.x, 0.5f);
        std::string which = "channel " + std::to_string(row.channel) + " note " +
                            std::to_string(row.note) + " duration " +
                            std::to_string(row.durationMs);
        if (row.set < 0) {
            EXPECT_FALSE(anyPlaying(*sampler)) << which;
            continue;
        }
        // Exactly one player, the expected set's expected sound, may be playing.
        for (std::size_t s = 0; s < sampler->sets.size(); ++s)
            for (std::size_t k = 0; k < sampler->sets[s]->players.size(); ++k)
                EXPECT_EQ(sampler->sets[s]->players[k]->isPlaying(),
                          int(s) == row.set && int(k) == row.sound)
                    << which << ": set " << s << " sound " << k;
        const ofSoundPlayer& player = *sampler->sets[row.set]->players[row.sound];
        EXPECT_FLOAT_EQ(player.getSpeed(), row.speed) << which;
        EXPECT_FLOAT_EQ(player.getPan(), row.pan) << which;
        EXPECT_FLOAT_EQ(player.getVolume(), row.volume) << which;
    }
}

// However far away the listener or large the pan scale, the volume is the note's level held
// within 0..127, over 127.
TEST_F(SamplerFolders, AttenuationBeyondAnyLevelKeepsTheVolumeInRange) {
    makeSounds("fixed", 1, 100);
    load("@/fixed", "");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float offsetX, scale, volume;
    } rows[] = {
        {0, 1e30f, 0},  // far below 0
        {0, -1e9f, 1},  // a negative scale raises the level far beyond 127
        {1e20f, -1, 1}, // so far away that the distance is infinite
        {1e20f, 1, 0},
        {0, nan, 0},
        {0, -0.25f, 106 / 127.0f}, // 100 + 0.5 * 0.5 * 0.25 * 100 = 106.25
    };
    // With offsetY 0 the note is 0.5 from the listener on x. Its level is 100 − 0.5 × 0.5 × scale
    // × 100, held within 0..127 before dividing by 127. A NaN scale gives 0.
    sampler->usePan = true;
    panning.offsetY = 0;
    for (const auto& row : rows) {
        panning.offsetX = row.offsetX;
        panning.scale = row.scale;
        // A note at (0.5, 0), half the picture's width away from a listener at x = 0.
        sampler->send(0, 60, 100, 100, 0.5f, 0);
        EXPECT_FLOAT_EQ(sampler->sets[0]->players[0]->getVolume(), row.volume)
            << row.offsetX << " " << row.scale;
    }
    panning.offsetX = 0.5f;
    panning.offsetY = 0.5f;
    panning.scale = 2;
}

TEST_F(SamplerFolders, PitchFollowsTheTuningsStepsPerOctave) {
    makeSounds("pitch", 1, 100);
    load("@/pitch", "pitch");
    Analyzer::lowest = 40;
    Analyzer::highest = 81;
    Scale::m_NumNotes = 5;
    // The range 40..81 has 60 at its middle. With five steps per octave, note 65 is one octave up,
    // which doubles the speed.
    sampler->send(0, 65, 100, 100, 0.5f, 0.5f);
    // The shared step count goes back to 0 at once, so no later code runs with five steps per
    // octave.
    Scale::m_NumNotes = 0;
    // The middle of 40..81 is 60; five steps up is an octave.
    EXPECT_FLOAT_EQ(sampler->sets[0]->players[0]->getSpeed(), 2);
}
