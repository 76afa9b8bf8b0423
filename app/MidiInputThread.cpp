#include "MidiInputThread.h"

#include "platform/ofxMidiIn.h"

#include <chrono>
#include <iostream>

MidiInputThread::~MidiInputThread() {
    stop();
}

void MidiInputThread::start(ofxMidiListener* listener) {
    target = listener;
    setThreadName("MidiInput");
    startThread(false, false);
}

void MidiInputThread::stop() {
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        stopThread();
    }
    queued.notify_one();
    waitForThread(false);
}

void MidiInputThread::newMidiMessage(ofxMidiMessage& message) {
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        MidiQueueBound::Kind kind =
            MidiQueueBound::kindOf(message.status, message.pitch, message.velocity);
        // Drops happen only while messages wait, so this thread is busy and reports them.
        if (!bound.admit(queue.size(), kind, message.pitch)) {
            drops.count();
            return;
        }
        queue.push_back(message);
    }
    queued.notify_one();
}

bool MidiInputThread::waitForWork(std::unique_lock<std::mutex>& lock) {
    while (isThreadRunning()) {
        if (!queue.empty())
            return true;
        int64_t dueMs = drops.dueInMs();
        if (dueMs == 0)
            return true;
        if (dueMs < 0)
            queued.wait(lock);
        else
            queued.wait_for(lock, std::chrono::milliseconds(dueMs));
    }
    return false;
}

void MidiInputThread::threadedFunction() {
    ofxMidiIn::runCallingThreadAsInput();
    std::deque<ofxMidiMessage> taken;
    while (true) {
        std::string report;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            if (!waitForWork(lock))
                return;
            taken.swap(queue);
            report = drops.take();
        }
        if (!report.empty())
            std::cout << report << std::endl;
        for (ofxMidiMessage& message : taken)
            target->newMidiMessage(message);
        taken.clear();
    }
}
