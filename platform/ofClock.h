#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The source of program time. The program reads time only through the free functions below,
// so a test can install a clock it drives by hand.
class ofClock {
public:
    virtual ~ofClock() = default;
    // Milliseconds since the program started.
    virtual uint64_t elapsedMillis() = 0;
    virtual void sleepMillis(int ms) = 0;
};

// Steady wall clock; its zero is the first time anything asks for the time, which may be
// during static initialisation.
class ofSystemClock : public ofClock {
public:
    uint64_t elapsedMillis() override;
    void sleepMillis(int ms) override;
};

// A clock that only moves when told to; sleeping moves it forward by the time slept.
// Safe to read and advance from several threads.
class ofManualClock : public ofClock {
public:
    explicit ofManualClock(uint64_t startMillis = 0) : now(startMillis) {}
    uint64_t elapsedMillis() override { return now.load(); }
    void sleepMillis(int ms) override;
    void set(uint64_t millis) { now = millis; }
    void advance(uint64_t millis) { now += millis; }

private:
    std::atomic<uint64_t> now;
};

// Installs the clock the program reads; null goes back to the system clock. The caller keeps
// ownership and keeps the clock alive while it is installed; once the call that replaces it
// returns, no thread uses it any more.
void ofSetClock(ofClock* clock);

uint64_t ofGetElapsedTimeMillis();
float ofGetElapsedTimef();
void ofSleepMillis(int ms);
// Local wall-clock time formatted with strftime, e.g. "%Y%m%d-%H%M%S".
std::string ofGetTimestampString(const std::string& format);
