#pragma once

#include "platform/ofThread.h"
#include "platform/ofxMidiListener.h"

#include <condition_variable>
#include <deque>
#include <mutex>

// The MIDI input thread: every opened input port hands its messages here, from the MIDI
// system's own threads (the JACK process thread must never wait on the program), and this one
// thread passes them on to the target one at a time, in arrival order.
//
// Threads: newMidiMessage runs on the ports' threads and only queues; start and the stop run
// on the main thread; the target is called on this thread only. The mutex guards the queue and
// is innermost.
class MidiInputThread : public ofThread, public ofxMidiListener {
public:
    ~MidiInputThread() override;

    void start(ofxMidiListener* target);
    // Stops and joins the thread; messages still queued are dropped.
    void stop();
    void newMidiMessage(ofxMidiMessage& message) override;

protected:
    void threadedFunction() override;

private:
    ofxMidiListener* target = nullptr;
    std::mutex queueMutex;
    std::condition_variable queued;
    std::deque<ofxMidiMessage> queue;
};
