#include "MidiInputThread.h"

#include "platform/ofxMidiIn.h"

#include <chrono>
#include <iostream>

MidiInputThread::~MidiInputThread() {
    stop();
}

void MidiInputThread::start(ofxMidiListener* listener) {
    target = listener;
    tookDeliveries = ofxMidiIn::takeDeliveries();
    signal = tookDeliveries ? &ofxMidiIn::inputArrived() : &ownSignal;
    setThreadName("MidiInput");
    startThread(false, false);
}

void MidiInputThread::stop() {
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        stopThread();
    }
    signal.load()->raise();
    waitForThread(false);
    if (tookDeliveries)
        ofxMidiIn::releaseDeliveries();
    tookDeliveries = false;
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
    // The deliveries this thread took are queued by itself, awake.
    if (!isCurrentThread())
        signal.load()->raise();
}

void MidiInputThread::threadedFunction() {
    ofxMidiIn::runCallingThreadAsInput();
    std::deque<ofxMidiMessage> taken;
    while (true) {
        if (tookDeliveries)
            ofxMidiIn::deliverTaken();
        std::string report;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            if (!isThreadRunning())
                return;
            int64_t dueMs = drops.dueInMs();
            if (queue.empty() && dueMs != 0) {
                lock.unlock();
                // Woken by a message queued, a cycle that took one, or the stop.
                signal.load()->waitUntil(std::chrono::steady_clock::now() +
                                         std::chrono::milliseconds(dueMs < 0 ? 1000 : dueMs));
                continue;
            }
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
