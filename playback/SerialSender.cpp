#include "SerialSender.h"

#include "AllThreads.h"
#include "platform/ofClock.h"
#include "platform/ofConsole.h"
#include "platform/ofxIniSettings.h"
#include "remote/Conditions.h"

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
        if (rest == item.c_str() || stored == pitchClasses) {
            console() << "ignored " << item << std::endl;
            continue;
        }
        bits[stored++] = static_cast<uint8_t>(value & 0xFF);
    }
    hasBits = stored > 0;
}

uint8_t SerialSender::getState() {
    std::lock_guard<std::mutex> guard(queueMutex);
    return state;
}

void SerialSender::queueByte(uint8_t byte) {
    if (queue.size() >= maxQueued)
        return;
    queue.push_back(byte);
    wake();
}

void SerialSender::sendOn(int note, int /*velocity*/, int /*duration*/) {
    int pitchClass = ((note % pitchClasses) + pitchClasses) % pitchClasses;
    std::lock_guard<std::mutex> guard(queueMutex);
    state |= bits[pitchClass];
    if (active && hasBits)
        queueByte(state);
}

void SerialSender::sendOff(int note) {
    int pitchClass = ((note % pitchClasses) + pitchClasses) % pitchClasses;
    std::lock_guard<std::mutex> guard(queueMutex);
    state &= static_cast<uint8_t>(~bits[pitchClass]);
    if (active && hasBits)
        queueByte(state);
}

void SerialSender::sendControl(int group, int value) {
    uint8_t byte = static_cast<uint8_t>(((group << 6) | (value & 0x3F)) & 0xFF);
    if (active && !hasBits) {
        std::lock_guard<std::mutex> guard(queueMutex);
        queueByte(byte);
        return;
    }
    console() << bitText(byte);
}

std::string SerialSender::bitText(uint8_t byte) {
    std::string text(24, '0');
    for (int bit = 7; bit >= 0; --bit)
        text += (byte >> bit) & 1 ? '1' : '0';
    return text + ' ';
}

bool SerialSender::writeQueued() {
    for (;;) {
        uint8_t byte;
        {
            std::lock_guard<std::mutex> guard(queueMutex);
            if (queue.empty())
                return true;
            byte = queue.front();
            queue.pop_front();
        }
        if (serial.writeByte(byte) == ofSerial::error)
            return false;
    }
}

void SerialSender::reportGone() {
    active = false;
    console() << "serial device " << device << " went away (" << serial.lastError()
              << "); serial input and output are off" << std::endl;
    serial.close();
    std::lock_guard<std::mutex> guard(queueMutex);
    queue.clear();
}

void SerialSender::threadedFunction() {
    uint64_t nextRead = ofGetElapsedTimeMicros();
    while (isThreadRunning()) {
        if (!writeQueued()) {
            reportGone();
            break;
        }
        uint64_t now = ofGetElapsedTimeMicros();
        if (now >= nextRead) {
            int byte = serial.readByte();
            if (byte == ofSerial::error) {
                reportGone();
                break;
            }
            if (byte >= 0)
                Conditions::handle(byte, console());
            nextRead = now + pollMicros;
        }
        waitUntilMicros(nextRead);
    }
    AllThreads::removeThread(this);
}
