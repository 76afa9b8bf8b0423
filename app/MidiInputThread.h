#pragma once

#include "MidiQueueBound.h"
#include "platform/DropReport.h"
#include "platform/ofThread.h"
#include "platform/ofxMidiListener.h"

#include <condition_variable>
#include <deque>
#include <mutex>

// The MIDI input thread: every opened input port hands its messages here, from the MIDI
// system's own threads (the JACK process thread must never wait on the program), and this one
// thread passes them on to the target one at a time, in arrival order. When the JACK client
// runs realtime, so does this thread (see ofxMidiIn::runCallingThreadAsInput).
//
// The queue is bounded (MidiQueueBound): a client that sends faster than the messages are
// handled loses its newest note-ons and controllers, never a note-off that ends a note. The
// drops are reported on the console by this thread, at most once a second.
//
// Threads: newMidiMessage runs on the ports' threads and only queues or counts a drop; start
// and the stop run on the main thread; the target is called and the drops are printed on this
// thread only. The mutex guards the queue, its bound and the drop count, and is innermost.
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
    // Waits until a message is queued or a drop report is due; false once stopped.
    bool waitForWork(std::unique_lock<std::mutex>& lock);

    ofxMidiListener* target = nullptr;
    std::mutex queueMutex;
    std::condition_variable queued;
    std::deque<ofxMidiMessage> queue;
    MidiQueueBound bound{capacity};
    DropReport drops{"MIDI input queue full, messages dropped: "};
};
