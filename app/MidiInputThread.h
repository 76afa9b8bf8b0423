#pragma once

#include "MidiDrainThread.h"
#include "MidiQueueBound.h"
#include "platform/DropReport.h"
#include "platform/Mutex.h"
#include "platform/ofThread.h"
#include "platform/ofWakeSignal.h"
#include "platform/ofxMidiListener.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The MIDI input thread: every opened input port hands its messages here, and this one
// ordinary thread passes them on to the target one at a time, in arrival order. What the
// target does (the application's lock, console lines, the command file) never holds up the
// ports: on JACK a drain thread of its own (MidiDrainThread, realtime when the JACK client is)
// empties the ports' rings into this queue as the cycles fill them; on the ALSA sequencer the
// library's input threads queue the messages.
//
// The queue is bounded (MidiQueueBound): a client that sends faster than the messages are
// handled loses its newest note-ons and controllers, never a note-off that ends a note. The
// drops are reported on the console by this thread, at most once a second.
//
// The queue is a ring of message slots made with the thread, each with room for a channel
// message and a port name of up to nameRoom characters, so that queueing copies into room that
// is already there: the drain thread neither allocates nor waits for this thread. The bound
// keeps the queue within its slots. Producers take turns under producerMutex, which this thread
// never takes (on JACK the drain thread is the only producer, so it never waits there); `tail`,
// moved by the producers, and `head`, moved by this thread, hand each slot over between them.
//
// Threads: newMidiMessage runs on the ports' threads and only queues or counts a drop; start
// and stop run on the owner's thread; the target is called and the drops are printed on this
// thread only.
class MidiInputThread : public ofThread, public ofxMidiListener {
public:
    // Messages waiting before only note-offs are taken.
    static constexpr size_t capacity = 4096;
    static constexpr size_t nameRoom = 64;

    MidiInputThread();
    ~MidiInputThread() override;

    void start(ofxMidiListener* target);
    // Stops and joins the threads; messages still queued are dropped.
    void stop();
    void newMidiMessage(ofxMidiMessage& message) override;

protected:
    void threadedFunction() override;

private:
    // The drops counted since the last look, and the line due now (empty when none is).
    std::string takeDropReport();
    void dispatch(uint64_t queued);

    ofxMidiListener* target = nullptr;
    MidiDrainThread drain;
    Mutex producerMutex;
    MidiQueueBound bound GUARDED_BY(producerMutex){capacity};
    // capacity + MidiQueueBound::notes slots: the most the bound lets wait.
    std::vector<ofxMidiMessage> slots;
    // Messages queued and taken since the thread was made: tail - head wait.
    std::atomic<uint64_t> tail{0};
    std::atomic<uint64_t> head{0};
    // Set by this thread while it may sleep: a producer then wakes it.
    std::atomic<bool> sleeping{false};
    ofWakeSignal arrived;
    std::atomic<uint64_t> dropped{0};
    // This thread's own: the drops said, and the message being handed on (swapped with its
    // slot, so the room goes round).
    DropReport drops{"MIDI input queue full, messages dropped: "};
    ofxMidiMessage taken;
};
