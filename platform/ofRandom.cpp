/*
 * Every draw goes through an atomically swapped source pointer, falling back to a lazily made
 * engine that is never freed. The float helpers scale next01 into their range.
 */
#include "ofRandom.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<ofRandomSource*> installedSource{nullptr};

// Never destroyed: threads that outlive static destruction may still draw from it.
ofEngineRandom& engineSource() {
    static ofEngineRandom* source = new ofEngineRandom;
    return *source;
}

ofRandomSource& source() {
    ofRandomSource* s = installedSource.load();
    return s ? *s : engineSource();
}
} // namespace

double ofEngineRandom::next01() {
    std::lock_guard<std::mutex> guard(mutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

void ofEngineRandom::seed(uint32_t value) {
    std::lock_guard<std::mutex> guard(mutex);
    engine.seed(value);
}

double ofScriptedRandom::next01() {
    std::lock_guard<std::mutex> guard(mutex);
    if (values.empty())
        return 0;
    double v = values[next];
    // Wraps after the last value: with three values, the fourth draw repeats the first.
    next = (next + 1) % values.size();
    return v;
}

void ofSetRandomSource(ofRandomSource* s) {
    installedSource = s;
}

float ofRandom(float min, float max) {
    if (min == max)
        return min;
    float lo = std::min(min, max), hi = std::max(min, max);
    // Done in double so hi - lo cannot overflow float, as it would for -FLT_MAX to FLT_MAX.
    double value = lo + (static_cast<double>(hi) - lo) * source().next01();
    float result = static_cast<float>(value);
    // Rounding to float may land on the excluded upper bound.
    if (result >= hi)
        result = std::nextafter(hi, lo);
    return result;
}

float ofRandom(float max) {
    return ofRandom(0.f, max);
}

float ofRandomf() {
    return ofRandom(-1.f, 1.f);
}

float ofRandomuf() {
    return ofRandom(0.f, 1.f);
}

void ofSeedRandom(uint32_t seed) {
    // Seeds only the default engine; an installed source keeps being used.
    engineSource().seed(seed);
}

void ofSeedRandom() {
    engineSource().seed(std::random_device{}());
}
