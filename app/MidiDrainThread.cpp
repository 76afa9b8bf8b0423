/*
 * The thread holds the input ports' deliveries only between start and stop. stop raises the wake
 * signal so the loop ends without sitting out its one-second wait, joins the thread, then hands
 * the deliveries back. `took` makes a second stop, such as the destructor's, do nothing.
 */
#include "MidiDrainThread.h"

#include "platform/ofxMidiIn.h"

#include <chrono>

MidiDrainThread::~MidiDrainThread() {
    stop();
}

bool MidiDrainThread::start() {
    if (!ofxMidiIn::takeDeliveries())
        return false;
    took = true;
    setThreadName("MidiDrain");
    startThread(false, false);
    return true;
}

void MidiDrainThread::stop() {
    if (!took)
        return;
    stopThread();
    ofxMidiIn::inputArrived().raise();
    waitForThread(false);
    ofxMidiIn::releaseDeliveries();
    took = false;
}

void MidiDrainThread::threadedFunction() {
    ofxMidiIn::runCallingThreadAsInput();
    while (isThreadRunning()) {
        ofxMidiIn::deliverTaken();
        // Woken by a cycle that took a message, or the stop.
        ofxMidiIn::inputArrived().waitUntil(std::chrono::steady_clock::now() +
                                            std::chrono::seconds(1));
    }
}
