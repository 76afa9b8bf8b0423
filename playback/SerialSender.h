#pragma once

#include "platform/Mutex.h"
#include "platform/ThreadSafety.h"
#include "platform/ofSerial.h"
#include "platform/ofThread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <string>

class ofxIniSettings;

// The serial device: out, a state byte (the masks of the sounding pitch classes) or one-byte
// control messages; in, at most one byte every 50 ms for the condition rules.
//
// The input keeps its 50 ms schedule whatever the output does: the thread never waits for the
// device to take a byte, it offers the waiting bytes again between reads. Only the latest state
// waits to be written, so a device that was stalled ends on the true state; control bytes wait
// in order, at most maxQueued. A device that takes no byte for stallMicros while bytes wait is
// reported once, and again only after it has taken every waiting byte.
//
// Threads: init and the destructor run on the main thread. sendOn and sendOff run on the
// scheduler thread (inside its pass lock), sendControl on the melody player (inside appLock),
// the main thread and the MIDI input thread. None of them touches the device: they leave the
// bytes for the sender's own thread, which alone reads and writes the port and reports a
// stalled device or one that went away, holding no lock of the program. `queueMutex` guards
// `state`, `statePending` and `controls`; it is innermost: nothing is taken while it is held.
// A control byte that is printed goes to ofConsoleOut, so a caller holding appLock through
// AppLockGuard prints it later. The thread is registered with AllThreads from init until its
// body ends.
class SerialSender : public ofThread {
public:
    static constexpr int pitchClasses = 12;
    static constexpr uint64_t pollMicros = 50000;
    // While the device takes nothing, how often the waiting bytes are offered again.
    static constexpr uint64_t retryMicros = 10000;
    // A device that takes no byte for this long while bytes wait is reported as stalled.
    static constexpr uint64_t stallMicros = 1000000;
    // Control bytes waiting for the device beyond this are dropped, so a stuck device cannot
    // take the memory.
    static constexpr size_t maxQueued = 4096;

    SerialSender();
    // Stops and joins the thread, then closes the port.
    ~SerialSender() override;

    // Reads "com", "rate" and "serialBits", opens the port and starts the thread. Messages go
    // to out, or to the console when out is null.
    void init(ofxIniSettings& settings, std::ostream* out = nullptr);
    // The port opened in init.
    bool isOpen() const { return opened; }
    // The port is open and the device has not gone away.
    bool isActive() const { return active.load(); }
    bool hasMasks() const { return hasBits; }
    uint8_t getState();
    uint8_t getMask(int pitchClass) const { return bits[pitchClass]; }

    // Note-on and note-off: the pitch class's mask bits are set in or cleared from the state,
    // which is then sent when a mask table is configured (a state not yet written gives way to
    // the new one). Velocity and duration are not used.
    void sendOn(int note, int velocity, int duration);
    void sendOff(int note);
    // One control byte: group 0..3 in bits 7..6, the low six bits of value below. Sent only
    // to an active device without a mask table; printed otherwise.
    void sendControl(int group, int value);

    // The control byte's console form: 24 zeros, the byte's bits from the highest, a blank.
    static std::string bitText(uint8_t byte);

protected:
    void threadedFunction() override;

private:
    // What became of the bytes waiting for the device: all taken, some still wait, or the
    // device went away.
    enum class Output { allTaken, someWait, gone };

    void parseMasks(const std::string& text);
    // Queues a control byte for the device and wakes the thread; with queueMutex held.
    void queueControl(uint8_t byte) REQUIRES(queueMutex);
    // On the sender's thread: writes the waiting bytes as far as the device takes them now,
    // without waiting for it, and stops at the program time until or a stop.
    Output writeWaiting(uint64_t until);
    // On the sender's thread: reports a device that has taken nothing for stallMicros while
    // bytes waited, once until it has taken them all.
    void watchStall(Output output, uint64_t now);
    // On the sender's thread: the device went away: said once, and the port is given up.
    void reportGone();
    std::ostream& console();

    ofSerial serial;
    std::string device;
    std::ostream* out = nullptr;
    bool opened = false;
    std::atomic<bool> active{false};
    bool hasBits = false;
    uint8_t bits[pitchClasses] = {};

    Mutex queueMutex;
    uint8_t state GUARDED_BY(queueMutex) = 0;
    // The state has changed since it was last handed to the device.
    bool statePending GUARDED_BY(queueMutex) = false;
    std::deque<uint8_t> controls GUARDED_BY(queueMutex);

    // On the sender's thread only: when the device last took a byte or bytes began to wait for
    // it, whether bytes wait, and whether the stall was reported.
    uint64_t takenAt = 0;
    bool bytesWait = false;
    bool stallReported = false;
};
