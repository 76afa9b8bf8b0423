#pragma once

#include <memory>
#include <string>
#include <vector>

class RtMidiOut;
class ofxMidiJackPort;

// One MIDI output port: on the ALSA sequencer a port of its own RtMidi client, on JACK a port
// of the program's one JACK client (ofxMidiJack), connected by name (see ofxMidiSystemApi).
// Channels count 1..16. A message that would be malformed is dropped: a channel outside 1..16, a
// note, controller or program outside 0..127. Velocities and controller values are clamped to
// 0..127, pitch bends to 0..16383. Library errors are reported on standard output and never
// thrown; with no MIDI system there are simply no ports, and a port that is not open sends
// nothing.
//
// Threads: not synchronised; the owner serialises every call on one object. The MIDI client is
// made on first use. On JACK a send only queues the message for the next process cycle (a full
// queue drops note-ons and controllers, never what ends a sounding note), and closing lets the
// messages queued before it leave first.
class ofxMidiOut {
public:
    explicit ofxMidiOut(const std::string& clientName = "ofxMidiOut Client");
    virtual ~ofxMidiOut();
    ofxMidiOut(const ofxMidiOut&) = delete;
    ofxMidiOut& operator=(const ofxMidiOut&) = delete;

    // The system's output ports (destinations this object can open), in system order.
    std::vector<std::string> getPortList();
    std::string getPortName(int portNumber);
    // Prints the port list, one port a line with its number.
    void listPorts();

    // Connects to system port portNumber (closing any port opened before); false on failure.
    // On JACK the number counts in the last port list this object made (made now when there
    // was none), and the port is connected by its name there: ports that come and go
    // meanwhile, and lists made by other objects, cannot shift it.
    bool openPort(int portNumber);
    void closePort();
    bool isOpen() const { return open; }
    // Name of the opened system port; empty when none is open.
    std::string getName() const { return open ? portName : std::string(); }

    void sendNoteOn(int channel, int pitch, int velocity);
    void sendNoteOff(int channel, int pitch, int velocity);
    void sendControlChange(int channel, int control, int value);
    void sendProgramChange(int channel, int program);
    // value 0..16383, 8192 = no bend.
    void sendPitchBend(int channel, int value);

private:
    static bool onJack();
    RtMidiOut* midi();
    void send(const unsigned char* bytes, size_t size);

    std::string clientName;
    std::unique_ptr<RtMidiOut> rtMidi;
    ofxMidiJackPort* jackPort = nullptr;
    bool triedToConnect = false;
    bool open = false;
    std::string portName;
    // On JACK, the last port list made by getPortList.
    std::vector<std::string> listed;
    bool hasListing = false;
    // Set by the error callback during a library call.
    bool failed = false;
};
