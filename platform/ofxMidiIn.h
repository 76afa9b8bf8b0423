#pragma once

#include "ofWakeSignal.h"
#include "ofxMidiListener.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;
class ofxMidiJackPort;

// One MIDI input port: on the ALSA sequencer a port of its own RtMidi client, on JACK a port of
// the program's one JACK client (ofxMidiJack), connected by name (see ofxMidiSystemApi).
// Library errors are reported on standard output and never thrown; with no MIDI system there
// are no ports.
//
// Threads: the port queries and open/close run on the main thread. Each received message is
// parsed and handed to the listener on the library's input thread (on JACK the client's
// delivery thread, woken by the process cycle that took the message, or the thread that took
// the deliveries), one message at a time over all the input ports. The message handed over is
// the port's own, filled again for each: for messages of a JACK port's size, delivering
// allocates nothing, and listenerMutex is held only briefly by other threads. After
// removeListener returns the listener gets no more messages.
class ofxMidiIn {
public:
    explicit ofxMidiIn(const std::string& clientName = "ofxMidiIn Client");
    ~ofxMidiIn();
    ofxMidiIn(const ofxMidiIn&) = delete;
    ofxMidiIn& operator=(const ofxMidiIn&) = delete;

    std::vector<std::string> getPortList();
    int getNumPorts();
    std::string getPortName(int portNumber);

    // Connects to system port portNumber (closing any port opened before); false on failure.
    // On JACK the number counts in the last port list this object made (made now when there
    // was none), and the port is connected by its name there: ports that come and go
    // meanwhile, and lists made by other objects, cannot shift it.
    bool openPort(int portNumber);
    void closePort();
    bool isOpen() const { return open; }

    void addListener(ofxMidiListener* listener);
    void removeListener(ofxMidiListener* listener);

    // For the thread that took the deliveries: on JACK, when the program's client runs
    // realtime, the calling thread runs realtime just below the process cycle, so that under
    // load the rings are still emptied as the cycles fill them. Nothing on the ALSA sequencer.
    static void runCallingThreadAsInput();
    // For one thread of the program: on JACK, the listeners of every input port are called
    // on that thread from the take until the release (when it calls deliverTaken, woken by
    // inputArrived), not on the client's delivery thread, and no lock of the client is taken
    // to do so. False when another thread holds them, and on the ALSA sequencer.
    static bool takeDeliveries();
    static void releaseDeliveries();
    static void deliverTaken();
    // Lasts as long as the process.
    static ofWakeSignal& inputArrived();

    // Turns the raw bytes of one message into its bytes, status and values, which it sets
    // whole; the port's number and name and the time are left to the caller.
    static void parse(const std::vector<unsigned char>& bytes, ofxMidiMessage& message);

private:
    static bool onJack();
    RtMidiIn* midi();
    static void received(double deltatime, std::vector<unsigned char>* bytes, void* self);

    std::string clientName;
    std::unique_ptr<RtMidiIn> rtMidi;
    ofxMidiJackPort* jackPort = nullptr;
    bool triedToConnect = false;
    bool open = false;
    // On JACK, the last port list made by getPortList.
    std::vector<std::string> listed;
    bool hasListing = false;
    // Guards the listener, the opened port's number and name, which the deliveries read, and
    // the message they fill.
    std::mutex listenerMutex;
    int portNumber = -1;
    std::string portName;
    ofxMidiListener* listener = nullptr;
    ofxMidiMessage delivered;
};
