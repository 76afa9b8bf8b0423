#include "ofClock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {
std::atomic<ofClock*> installedClock{nullptr};

// Readers hold it shared while they use the installed clock, so that once ofSetClock returns
// no thread still uses the clock it replaced and its owner may destroy it.
std::shared_mutex& clockUse() {
    static std::shared_mutex* mutex = new std::shared_mutex;
    return *mutex;
}

// Never destroyed: threads that outlive static destruction (the scheduler) still read it.
ofSystemClock& systemClock() {
    static ofSystemClock* clock = new ofSystemClock;
    return *clock;
}

std::chrono::steady_clock::time_point programStart() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

ofClock& installed() {
    ofClock* clock = installedClock.load();
    return clock ? *clock : systemClock();
}
} // namespace

uint64_t ofSystemClock::elapsedMillis() {
    auto elapsed = std::chrono::steady_clock::now() - programStart();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ofSystemClock::sleepMillis(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ofManualClock::sleepMillis(int ms) {
    if (ms > 0)
        now += static_cast<uint64_t>(ms);
    std::this_thread::yield();
}

void ofSetClock(ofClock* clock) {
    std::unique_lock<std::shared_mutex> exclusive(clockUse());
    installedClock = clock;
}

uint64_t ofGetElapsedTimeMillis() {
    std::shared_lock<std::shared_mutex> inUse(clockUse());
    return installed().elapsedMillis();
}

float ofGetElapsedTimef() {
    return ofGetElapsedTimeMillis() / 1000.f;
}

void ofSleepMillis(int ms) {
    std::shared_lock<std::shared_mutex> inUse(clockUse());
    ofClock& clock = installed();
    // The system clock is never replaced away under a sleeper; a long sleep must not hold up
    // whoever installs a clock.
    if (&clock == &systemClock())
        inUse.unlock();
    clock.sleepMillis(ms);
}

std::string ofGetTimestampString(const std::string& format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[256];
    size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, length);
}
