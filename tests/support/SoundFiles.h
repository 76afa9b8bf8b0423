#pragma once

#include <string>
#include <vector>

// Writes interleaved float samples as a sound file: format is a libsndfile major and
// subtype (e.g. SF_FORMAT_WAV | SF_FORMAT_FLOAT). False when it cannot be written.
bool writeSoundFile(const std::string& path, const std::vector<float>& samples, int channels,
                    int rate, int format);

// A mono sound of frames frames that never crosses zero: 0.5 + 0.25 sin, period 37 frames.
std::vector<float> testTone(int frames);
