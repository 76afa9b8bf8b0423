/*
 * Drives a serial device from a thread of its own. Note ons and offs set and clear pitch-class bit
 * masks in a one-byte state; without masks, control bytes are queued instead. The thread reads one
 * input byte per pollMicros for Conditions::handle and writes the pending state and the queued
 * controls. A byte the device does not take is offered again; a long wait is reported, and a
 * failing device turns serial off. queueMutex guards state, statePending and controls.
 */
#include "SerialSender.h"

#include "AllThreads.h"
#include "engine/Conditions.h"
#include "platform/ofClock.h"
#include "platform/ofConsole.h"
#include "platform/ofxIniSettings.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

SerialSender::SerialSender() {
    setThreadName("SerialSender");
}

SerialSender::~SerialSender() {
    waitForThread(true);
    serial.close();
}

std::ostream& SerialSender::console() {
    return out ? *out : ofConsoleOut();
}

// With no "com" device, or one that fails to open, the masks are still parsed: sendOn keeps state
// up to date and sendControl prints text, but no thread starts.
void SerialSender::init(ofxIniSettings& settings, std::ostream* messages) {
    out = messages;
    int rate = settings.get("rate", 57600);
    device = settings.get("com", std::string());
    if (!device.empty()) {
        opened = serial.setup(device, rate, console());
        if (!opened)
            ofSerial::enumerateDevices(console());
    }
    parseMasks(settings.get("serialBits", std::string()));
    if (!opened)
        return;
    active = true;
    // Said before the thread starts, which may have something to say at once.
    console() << "active " << device << " has bits " << (hasBits ? 1 : 0) << std::endl;
    AllThreads::addThread(this);
    startThread(true, false);
}

void SerialSender::parseMasks(const std::string& text) {
    int stored = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        size_t end = comma == std::string::npos ? text.size() : comma;
        std::string item = text.substr(start, end - start);
        start = comma == std::string::npos ? text.size() : comma + 1;
        char* rest = nullptr;
        long long value = std::strtoll(item.c_str(), &rest, 10);
        // A non-number, or any mask after the first pitchClasses, is reported and ignored: "1,x,4"
        // stores 1 and 4 in bits[0] and bits[1]. Only the low 8 bits are kept, so 257 stores 1.
        if (rest == item.c_str() || stored == pitchClasses) {
            console() << "ignored " << item << std::endl;
            continue;
        }
        bits[stored++] = static_cast<uint8_t>(value & 0xFF);
    }
    hasBits = stored > 0;
}

uint8_t SerialSender::getState() {
    MutexLock<Mutex> guard(queueMutex);
    return state;
}

void SerialSender::queueControl(uint8_t byte) {
    if (controls.size() >= maxQueued)
        return;
    controls.push_back(byte);
    wake();
}

void SerialSender::sendOn(int note, int /*velocity*/, int /*duration*/) {
    // The double modulo keeps negative notes in range: note -1 gives pitchClasses - 1.
    int pitchClass = ((note % pitchClasses) + pitchClasses) % pitchClasses;
    MutexLock<Mutex> guard(queueMutex);
    state |= bits[pitchClass];
    if (active && hasBits) {
        // Only the latest state is written: several changes made before the thread runs go out as
        // one byte.
        statePending = true;
        wake();
    }
}

void SerialSender::sendOff(int note) {
    int pitchClass = ((note % pitchClasses) + pitchClasses) % pitchClasses;
    MutexLock<Mutex> guard(queueMutex);
    state &= static_cast<uint8_t>(~bits[pitchClass]);
    if (active && hasBits) {
        statePending = true;
        wake();
    }
}

void SerialSender::sendControl(int group, int value) {
    // The group goes in the top two bits and the value's low six below it: group 2 with value 5
    // gives 133.
    uint8_t byte = static_cast<uint8_t>(((group << 6) | (value & 0x3F)) & 0xFF);
    // Queued only for an active device without masks; in every other case the byte goes to the
    // console as text.
    if (active && !hasBits) {
        MutexLock<Mutex> guard(queueMutex);
        queueControl(byte);
        return;
    }
    console() << bitText(byte);
}

std::string SerialSender::bitText(uint8_t byte) {
    // The text is the literal zero prefix, then the byte's bits from the highest, then a space:
    // 133 ends in "10000101 ".
    std::string text(24, '0');
    for (int bit = 7; bit >= 0; --bit)
        text += (byte >> bit) & 1 ? '1' : '0';
    return text + ' ';
}

SerialSender::Output SerialSender::writeWaiting(uint64_t until) {
    for (;;) {
        uint8_t byte;
        bool isState;
        {
            MutexLock<Mutex> guard(queueMutex);
            // The pending state goes ahead of the queued controls and is sent as it stands when it
            // is written.
            isState = statePending;
            if (isState) {
                byte = state;
                statePending = false;
            } else if (!controls.empty()) {
                // The control stays at the front until the device takes it, so a refused byte is
                // offered again unchanged.
                byte = controls.front();
            } else {
                return Output::allTaken;
            }
        }
        // 0 means the byte was not taken; ofSerial::error means the device is lost.
        int result = serial.writeByte(byte, 0);
        if (result == ofSerial::error)
            return Output::gone;
        if (result == 0) {
            // Not taken: the state waits again, unless a newer one already does.
            if (isState) {
                MutexLock<Mutex> guard(queueMutex);
                statePending = true;
            }
            return Output::someWait;
        }
        // The time of the last byte taken, from which watchStall measures a stall.
        takenAt = ofGetElapsedTimeMicros();
        if (!isState) {
            // Only this thread takes bytes off, so the front is still the byte written.
            MutexLock<Mutex> guard(queueMutex);
            controls.pop_front();
        }
        // Bytes that keep coming hold up neither the next read nor a stop.
        if (takenAt >= until || !isThreadRunning())
            return Output::someWait;
    }
}

void SerialSender::watchStall(Output output, uint64_t now) {
    // All bytes taken, or the device gone, clears the watch, so a later stall is reported anew.
    if (output != Output::someWait) {
        bytesWait = false;
        stallReported = false;
        return;
    }
    // The stall counts from the first pass that left bytes waiting, not from a byte taken long
    // before an idle spell.
    if (!bytesWait)
        takenAt = now;
    bytesWait = true;
    // Reported once per stall, and only after stallMicros without a taken byte.
    if (stallReported || now - takenAt < stallMicros)
        return;
    stallReported = true;
    console() << "serial device " << device << " stalled: it has taken no byte for "
              << stallMicros / 1000000 << " s; output waits for it, input goes on" << std::endl;
}

void SerialSender::reportGone() {
    // Cleared first, so note and control calls stop waking the thread and sendControl prints
    // instead.
    active = false;
    console() << "serial device " << device << " went away (" << serial.lastError()
              << "); serial input and output are off" << std::endl;
    serial.close();
    // The waiting bytes are dropped; state is kept, so getState still reflects the sounding notes.
    MutexLock<Mutex> guard(queueMutex);
    statePending = false;
    controls.clear();
}

void SerialSender::threadedFunction() {
    uint64_t nextRead = ofGetElapsedTimeMicros();
    while (isThreadRunning()) {
        uint64_t now = ofGetElapsedTimeMicros();
        // At most one input byte is read per pollMicros.
        if (now >= nextRead) {
            int byte = serial.readByte();
            if (byte == ofSerial::error) {
                reportGone();
                break;
            }
            // A negative value other than ofSerial::error means nothing was read.
            if (byte >= 0)
                Conditions::handle(byte, console());
            nextRead = now + pollMicros;
        }
        Output output = writeWaiting(nextRead);
        if (output == Output::gone) {
            reportGone();
            break;
        }
        // Read after the writes, which move takenAt on.
        watchStall(output, ofGetElapsedTimeMicros());
        // Bytes the device did not take are offered again soon, but never past the next read;
        // a stop or new bytes wake the thread at once.
        uint64_t wakeAt = nextRead;
        // now is the time at the top of the loop, so the retry counts from before the writes.
        if (output == Output::someWait)
            wakeAt = std::min(wakeAt, now + retryMicros);
        waitUntilMicros(wakeAt);
    }
    AllThreads::removeThread(this);
}
