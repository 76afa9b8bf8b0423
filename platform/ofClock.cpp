#include "ofClock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {
std::atomic<ofClock*> installedClock{nullptr};

// Never destroyed: threads that outlive static destruction (the scheduler) still read it.
ofSystemClock& systemClock() {
    static ofSystemClock* clock = new ofSystemClock;
    return *clock;
}

std::chrono::steady_clock::time_point programStart() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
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
    installedClock = clock;
}

ofClock& ofGetClock() {
    ofClock* clock = installedClock.load();
    return clock ? *clock : systemClock();
}

uint64_t ofGetElapsedTimeMillis() {
    return ofGetClock().elapsedMillis();
}

float ofGetElapsedTimef() {
    return ofGetElapsedTimeMillis() / 1000.f;
}

void ofSleepMillis(int ms) {
    ofGetClock().sleepMillis(ms);
}

std::string ofGetTimestampString(const std::string& format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[256];
    size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, length);
}
