#include "MidiInputThread.h"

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
        queue.push_back(message);
    }
    queued.notify_one();
}

void MidiInputThread::threadedFunction() {
    std::deque<ofxMidiMessage> taken;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            queued.wait(lock, [this] { return !queue.empty() || !isThreadRunning(); });
            if (!isThreadRunning())
                return;
            taken.swap(queue);
        }
        for (ofxMidiMessage& message : taken)
            target->newMidiMessage(message);
        taken.clear();
    }
}
