/*
 * Sends all program time through one clock that can be swapped. The free functions read
 * installedClock under a shared lock and fall back to a system clock that is never destroyed;
 * ofSetClock swaps the clock under the exclusive lock. The system clock counts from a steady-clock
 * start fixed on first use. The manual clock keeps an atomic count of microseconds that its sleeps
 * move forward instead of waiting. A sleep on the manual clock keeps the shared lock to its end,
 * so ofSetClock waits for it.
 */
#include "ofClock.h"

#include "ofWakeSignal.h"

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
    // Allocated and never freed, so it outlives static destruction as the system clock does.
    static std::shared_mutex* mutex = new std::shared_mutex;
    return *mutex;
}

// Never destroyed: threads that outlive static destruction (the scheduler) still read it.
ofSystemClock& systemClock() {
    static ofSystemClock* clock = new ofSystemClock;
    return *clock;
}

std::chrono::steady_clock::time_point programStart() {
    // Fixed by the first caller; every later elapsed value counts from it.
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

ofClock& installed() {
    ofClock* clock = installedClock.load();
    // Null falls back to the system clock, which is how ofSetClock(nullptr) brings it back.
    return clock ? *clock : systemClock();
}
} // namespace

uint64_t ofSystemClock::elapsedMillis() {
    // Truncates: 1999 microseconds read as 1 millisecond.
    return elapsedMicros() / 1000;
}

uint64_t ofSystemClock::elapsedMicros() {
    auto elapsed = std::chrono::steady_clock::now() - programStart();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void ofSystemClock::sleepMillis(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ofSystemClock::sleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) {
    // The deadline is on the program's timeline, so adding it to the start turns it into a
    // steady-clock time point.
    auto until = programStart() + std::chrono::microseconds(deadline);
    if (wake)
        return wake->waitUntil(until);
    std::this_thread::sleep_until(until);
    return false;
}

void ofManualClock::sleepMillis(int ms) {
    if (ms > 0)
        micros += static_cast<uint64_t>(ms) * 1000;
    std::this_thread::yield();
}

bool ofManualClock::sleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) {
    // A wake already raised returns at once without moving the clock.
    if (wake && wake->consume())
        return true;
    uint64_t now = micros.load();
    // Moves the clock forward to deadline, never back. If another thread moved it, the
    // compare-exchange retries with the fresh value, and it stops once the clock reads at least
    // deadline.
    while (now < deadline && !micros.compare_exchange_weak(now, deadline)) {
    }
    // Lets other threads run, as a real sleep would.
    std::this_thread::yield();
    return false;
}

bool ofManualClock::waitUntilMicros(uint64_t deadline, ofWakeSignal* wake) {
    uint64_t now = micros.load();
    // The gap comes from the manual reading and is waited out in real time; a deadline already
    // passed gives a wait of no time.
    auto left = std::chrono::microseconds(deadline > now ? deadline - now : 0);
    auto until = std::chrono::steady_clock::now() + left;
    if (wake)
        return wake->waitUntil(until);
    std::this_thread::sleep_until(until);
    return false;
}

void ofSetClock(ofClock* clock) {
    std::unique_lock<std::shared_mutex> exclusive(clockUse());
    installedClock = clock;
}

uint64_t ofGetElapsedTimeMillis() {
    std::shared_lock<std::shared_mutex> inUse(clockUse());
    return installed().elapsedMillis();
}

uint64_t ofGetElapsedTimeMicros() {
    std::shared_lock<std::shared_mutex> inUse(clockUse());
    return installed().elapsedMicros();
}

float ofGetElapsedTimef() {
    // Built on the millisecond reading, so it moves in whole milliseconds.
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

bool ofSleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) {
    std::shared_lock<std::shared_mutex> inUse(clockUse());
    ofClock& clock = installed();
    if (&clock == &systemClock())
        inUse.unlock();
    return clock.sleepUntilMicros(deadline, wake);
}

bool ofWaitUntilMicros(uint64_t deadline, ofWakeSignal* wake) {
    std::shared_lock<std::shared_mutex> inUse(clockUse());
    ofClock& clock = installed();
    if (&clock == &systemClock())
        inUse.unlock();
    return clock.waitUntilMicros(deadline, wake);
}

std::string ofGetTimestampString(const std::string& format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[256];
    // strftime returns 0 when the result does not fit in 256 bytes, which gives an empty string.
    size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, length);
}
