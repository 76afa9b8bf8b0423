#pragma once

#include "MidiQueueBound.h"
#include "platform/DropReport.h"
#include "platform/ofThread.h"
#include "platform/ofWakeSignal.h"
#include "platform/ofxMidiListener.h"

#include <atomic>
#include <deque>
#include <mutex>

// The MIDI input thread: every opened input port hands its messages here, from the MIDI
// system's own threads (the JACK process thread must never wait on the program), and this one
// thread passes them on to the target one at a time, in arrival order. On JACK this thread
// takes the ports' deliveries over (ofxMidiIn::takeDeliveries): the process cycle wakes it
// directly, and when the JACK client runs realtime, so does this thread.
//
// The queue is bounded (MidiQueueBound): a client that sends faster than the messages are
// handled loses its newest note-ons and controllers, never a note-off that ends a note. The
// drops are reported on the console by this thread, at most once a second.
//
// Threads: newMidiMessage runs on the ports' threads (and on this one, for the deliveries it
// took) and only queues or counts a drop; start and stop run on the main thread; the target
// is called and the drops are printed on this thread only. The mutex guards the queue, its
// bound and the drop count, and is innermost; `signal` is set by start before the thread runs.
class MidiInputThread : public ofThread, public ofxMidiListener {
public:
    // Messages waiting before only note-offs are taken.
    static constexpr size_t capacity = 4096;

    ~MidiInputThread() override;

    void start(ofxMidiListener* target);
    // Stops and joins the thread; messages still queued are dropped.
    void stop();
    void newMidiMessage(ofxMidiMessage& message) override;

protected:
    void threadedFunction() override;

private:
    ofxMidiListener* target = nullptr;
    // Set by start: whether this thread took the ports' deliveries, and what wakes it (the
    // ports' signal then, which lasts as long as the process, else its own).
    bool tookDeliveries = false;
    ofWakeSignal ownSignal;
    std::atomic<ofWakeSignal*> signal{&ownSignal};
    std::mutex queueMutex;
    std::deque<ofxMidiMessage> queue;
    MidiQueueBound bound{capacity};
    DropReport drops{"MIDI input queue full, messages dropped: "};
};
