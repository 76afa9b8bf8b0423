#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class ofWakeSignal;

// The source of program time. The program reads time only through the free functions below,
// so a test can install a clock it drives by hand.
class ofClock {
public:
    virtual ~ofClock() = default;
    // Milliseconds since the program started.
    virtual uint64_t elapsedMillis() = 0;
    // The same at the clock's full resolution, in microseconds.
    virtual uint64_t elapsedMicros() = 0;
    virtual void sleepMillis(int ms) = 0;
    // Sleeps until the clock reads deadline (microseconds) or wake, when given, is raised;
    // true when woken.
    virtual bool sleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) = 0;
    // Waits for wake until the clock reads deadline, in real time: unlike a sleep it never
    // moves a clock that is moved by hand. True when woken.
    virtual bool waitUntilMicros(uint64_t deadline, ofWakeSignal* wake) {
        return sleepUntilMicros(deadline, wake);
    }
};

// Steady wall clock; its zero is the first time anything asks for the time, which may be
// during static initialisation.
class ofSystemClock : public ofClock {
public:
    uint64_t elapsedMillis() override;
    uint64_t elapsedMicros() override;
    void sleepMillis(int ms) override;
    bool sleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) override;
};

// A clock that only moves when told to; sleeping moves it forward by the time slept, and a
// sleep that is woken first does not move it. Safe to read and advance from several threads.
class ofManualClock : public ofClock {
public:
    explicit ofManualClock(uint64_t startMillis = 0) : micros(startMillis * 1000) {}
    uint64_t elapsedMillis() override { return micros.load() / 1000; }
    uint64_t elapsedMicros() override { return micros.load(); }
    void sleepMillis(int ms) override;
    bool sleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) override;
    bool waitUntilMicros(uint64_t deadline, ofWakeSignal* wake) override;
    void set(uint64_t millis) { micros = millis * 1000; }
    void setMicros(uint64_t value) { micros = value; }
    void advance(uint64_t millis) { micros += millis * 1000; }

private:
    std::atomic<uint64_t> micros;
};

// Installs the clock the program reads; null goes back to the system clock. The caller keeps
// ownership and keeps the clock alive while it is installed; once the call that replaces it
// returns, no thread uses it any more.
void ofSetClock(ofClock* clock);

uint64_t ofGetElapsedTimeMillis();
uint64_t ofGetElapsedTimeMicros();
float ofGetElapsedTimef();
void ofSleepMillis(int ms);
// Sleeps until the program clock reads deadline (microseconds), or wake is raised; true when
// woken.
bool ofSleepUntilMicros(uint64_t deadline, ofWakeSignal* wake = nullptr);
// Waits until the program clock reads deadline or wake is raised, without moving a clock that
// is moved by hand (see ofClock::waitUntilMicros); true when woken.
bool ofWaitUntilMicros(uint64_t deadline, ofWakeSignal* wake);
// Local wall-clock time formatted with strftime, e.g. "%Y%m%d-%H%M%S".
std::string ofGetTimestampString(const std::string& format);
