/*
 * Loads one sample set per configured folder. For each note it picks a set by channel and a sound
 * by note, then sets speed, pan and volume and plays the sound from the start. The speed is
 * unchanged, stretched to the note's duration, or transposed around the analyzer's middle note,
 * depending on the set.
 */
#include "AudioSampler.h"

#include "engine/Analyzer.h"
#include "engine/Panning.h"
#include "engine/Scale.h"
#include "platform/ofUtils.h"

#include <algorithm>
#include <cmath>

namespace {
// The pieces of a ";" list, trimmed, without empty ones.
std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> pieces;
    for (const std::string& piece : ofSplitString(text, ";")) {
        std::string trimmed = ofTrim(piece);
        if (!trimmed.empty())
            pieces.push_back(trimmed);
    }
    return pieces;
}
} // namespace

AudioSampler::AudioSampler() = default;

AudioSampler::~AudioSampler() = default;

void AudioSampler::init(ofxIniSettings& settings) {
    // Any word other than "pitch" or "duration", including the default "none", gives mode 0.
    std::vector<std::string> modes = listOf(settings.get("samplespeedctl", std::string("none")));
    std::vector<std::string> dirs = listOf(settings.get("sampledirs", std::string("")));
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        auto set = std::make_unique<SampleSet>();
        // A folder that fails is skipped, so a set's index can differ from its folder's position.
        if (!set->init(dirs[i])) {
            problems += (problems.empty() ? "" : "; ") + set->problem;
            continue;
        }
        if (!modes.empty()) {
            // Modes cycle by folder position: with two modes and three folders, the third folder
            // takes the first mode.
            const std::string& mode = modes[i % modes.size()];
            set->speedMode = mode == "pitch" ? 2 : mode == "duration" ? 1 : 0;
        }
        sets.push_back(std::move(set));
    }
}

void AudioSampler::send(int channelNumber, int note, int velocity, int durationMs, float x,
                        float y) {
    if (sets.empty() || note <= 0 || durationMs <= 0)
        return;
    // The unsigned cast keeps a negative channel's remainder within the sets.
    SampleSet& set = *sets[static_cast<unsigned>(channelNumber) % sets.size()];
    // Note 14 with 12 sounds plays index 2.
    std::size_t k = static_cast<std::size_t>(note) % set.players.size();
    ofSoundPlayer& player = *set.players[k];
    float speed = 1;
    if (set.speedMode == 1) {
        // A 2000 ms sound for a 500 ms note plays at speed 4.
        speed = static_cast<float>(set.lengthMs[k]) / static_cast<float>(durationMs);
    } else if (set.speedMode == 2) {
        int middle = (Analyzer::highest + Analyzer::lowest) / 2;
        int steps = Scale::m_NumNotes != 0 ? Scale::m_NumNotes.load() : 12;
        // With 12 steps, a note 12 above the middle plays at double speed and 12 below at half.
        speed = std::pow(2.0f, static_cast<float>(note - middle) / static_cast<float>(steps));
    }
    player.setPosition(0);
    player.setSpeed(speed);
    float pan, volume;
    if (usePan) {
        pan = panning.getPan(x, y);
        // Kept within the volume's range while still a float: a listener far away or a large
        // pan scale gives a level no int holds (and the player takes 0..1 alone anyway).
        float level = panning.getAttenuation(x, y) + static_cast<float>(velocity);
        level = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 127.0f);
        // Truncated to a whole level, then scaled: 63.9 gives 63/127.
        volume = static_cast<float>(static_cast<int>(level)) / 127;
    } else {
        // Without panning, x 0..1 spreads the pan over -1..1 and the velocity alone sets the
        // volume.
        pan = 2 * x - 1;
        volume = static_cast<float>(velocity) / 127;
    }
    player.setPan(pan);
    player.setVolume(volume);
    player.play();
}

std::vector<std::string> AudioSampler::getNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sets.size(); ++i)
        names.push_back(ofToString(static_cast<int>(i)) + " " + sets[i]->dir);
    return names;
}
