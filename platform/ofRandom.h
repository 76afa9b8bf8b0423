#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

// A source of uniform numbers in [0, 1). The program draws every random number through the
// free functions below, so a test can install a source that gives a fixed script.
class ofRandomSource {
public:
    virtual ~ofRandomSource() = default;
    virtual double next01() = 0;
};

// The default source: a seedable Mersenne twister behind a mutex, so any thread may draw.
class ofEngineRandom : public ofRandomSource {
public:
    double next01() override;
    void seed(uint32_t seed);

private:
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
};

// Hands out the given values in order, then starts again; each value must lie in [0, 1).
class ofScriptedRandom : public ofRandomSource {
public:
    explicit ofScriptedRandom(std::vector<double> values) : values(std::move(values)) {}
    double next01() override;

private:
    std::mutex mutex;
    std::vector<double> values;
    size_t next = 0;
};

// Installs the source the program draws from; null goes back to the default source. The
// caller keeps ownership.
void ofSetRandomSource(ofRandomSource* source);

// Uniform in [0, max), or [min, max) with the bounds in either order; equal bounds give that value.
float ofRandom(float max);
float ofRandom(float min, float max);
// Uniform in [-1, 1) and [0, 1).
float ofRandomf();
float ofRandomuf();
void ofSeedRandom(uint32_t seed);
void ofSeedRandom();
