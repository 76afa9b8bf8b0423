#include "MidiInputThread.h"

#include <chrono>
#include <iostream>
#include <utility>

namespace {
// Room for a channel message: longer ones make their slot grow once.
constexpr size_t messageRoom = 3;

void makeRoom(ofxMidiMessage& message) {
    message.bytes.reserve(messageRoom);
    message.portName.reserve(MidiInputThread::nameRoom);
}
} // namespace

MidiInputThread::MidiInputThread() : slots(capacity + MidiQueueBound::notes) {
    for (ofxMidiMessage& slot : slots)
        makeRoom(slot);
    makeRoom(taken);
}

MidiInputThread::~MidiInputThread() {
    stop();
}

void MidiInputThread::start(ofxMidiListener* listener) {
    target = listener;
    setThreadName("MidiInput");
    startThread(false, false);
    drain.start();
}

void MidiInputThread::stop() {
    drain.stop();
    stopThread();
    arrived.raise();
    waitForThread(false);
}

void MidiInputThread::newMidiMessage(ofxMidiMessage& message) {
    {
        MutexLock<Mutex> lock(producerMutex);
        uint64_t at = tail.load(std::memory_order_relaxed);
        size_t waiting = at - head.load(std::memory_order_acquire);
        MidiQueueBound::Kind kind = MidiQueueBound::kindOf(message.status, message.channel,
                                                           message.pitch, message.velocity);
        // Drops happen only while messages wait, so this thread is busy and reports them.
        if (!bound.admit(waiting, kind, message.channel, message.pitch)) {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        slots[at % slots.size()] = message;
        // In one order with `sleeping`: either this thread sees the message or it is woken.
        tail.store(at + 1);
    }
    if (sleeping.load())
        arrived.raise();
}

std::string MidiInputThread::takeDropReport() {
    drops.count(dropped.exchange(0, std::memory_order_relaxed));
    return drops.take();
}

void MidiInputThread::dispatch(uint64_t queued) {
    for (uint64_t next = head.load(std::memory_order_relaxed); next != queued; ++next) {
        if (!isThreadRunning())
            return;
        std::swap(taken, slots[next % slots.size()]);
        head.store(next + 1, std::memory_order_release);
        target->newMidiMessage(taken);
    }
}

void MidiInputThread::threadedFunction() {
    while (isThreadRunning()) {
        std::string report = takeDropReport();
        if (!report.empty())
            std::cout << report << std::endl;
        uint64_t queued = tail.load(std::memory_order_acquire);
        if (queued != head.load(std::memory_order_relaxed)) {
            dispatch(queued);
            continue;
        }
        sleeping.store(true);
        if (tail.load() == queued) {
            int64_t dueMs = drops.dueInMs();
            // Woken by a message queued, or the stop; a drop line falls due meanwhile.
            arrived.waitUntil(std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(dueMs < 0 ? 1000 : dueMs));
        }
        sleeping.store(false);
    }
}
