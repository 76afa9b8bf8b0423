#pragma once

#include "platform/ofThread.h"

// On JACK, the thread that empties the input ports' rings: each process cycle that took a
// message wakes it, and it hands every message to its port's listener, the MIDI input queue,
// which only queues it (ofxMidiIn::takeDeliveries). It never dispatches, prints or waits for a
// lock that a thread holds for long, so it keeps up with any flood however slow the dispatch:
// the rings hold only a few cycles' worth, and what they drop they drop blindly, note-offs
// too. When the JACK client runs realtime, so does this thread, one step below the cycle.
//
// Threads: start and stop on the thread that owns it (the MIDI input thread's owner).
class MidiDrainThread : public ofThread {
public:
    ~MidiDrainThread() override;

    // Takes the input ports' deliveries and starts; false, with nothing started, when there
    // are none to take (on the ALSA sequencer its own threads deliver).
    bool start();
    // Stops and joins the thread and hands the deliveries back.
    void stop();

protected:
    void threadedFunction() override;

private:
    bool took = false;
};
