#pragma once

#include "MidiOutEx.h"
#include "platform/ofxIniSettings.h"

#include <atomic>
#include <iostream>
#include <string>
#include <vector>

// The MIDI output side: up to eight ports opened at start-up from the settings (asking on the
// console when no device is configured yet), and the routing of a channel number (port * 256
// + MIDI channel 1..16) to a port and a channel. A port index beyond the opened ports wraps
// around; with no opened port every routed send does nothing.
//
// Threads: init runs once on the main thread before any timing thread; the port table and
// `num` do not change afterwards. The sends may be called from any thread (each port
// serialises its own messages, see MidiOutEx); no other lock is taken here. `selected` may be
// changed by any thread.
class MidiOut {
public:
    static constexpr int maxPorts = 8;

    MidiOut() = default;
    virtual ~MidiOut();
    MidiOut(const MidiOut&) = delete;
    MidiOut& operator=(const MidiOut&) = delete;

    // Opens the ports named by "midiout", "midiout1" .. "midiout7" in order, sends each port's
    // program list and reads its controller lists. May ask on the console and end the process
    // (status 2 or 3).
    void init(ofxIniSettings& settings);

    void sendNoteOn(int c, int note, int velocity);
    void sendNoteOff(int c, int note, int velocity);
    void sendControlChange(int c, int control, int value);
    void sendProgramChange(int c, int program);
    void sendPitchBend(int c, int value);

    // Sends value on every controller of the list of group (1 velocity, 2 note, 4 envelope,
    // 8 track) of c's port.
    void sendControls(int c, int group, int value);
    // The label of that list: the text after its first ":", or the whole list.
    std::string getControlName(int c, int group);
    // The controller numbers of that list.
    std::vector<int> getControls(int c, int group);

    // All notes off on every channel of every opened port.
    void stopAllNotes();
    // Every channel of every opened port that was left bent goes back to no bend.
    void centreBends();
    // text: a port name, or a port name, "=" and an index.
    void selectMidi(const std::string& text);
    // Name of the system port opened on port index (-1: the selected one); empty when none.
    std::string getMidiName(int index);
    // Sends the command list bound to the control letter key (1 a .. 26 z; 0 gives "`") for
    // the selected port, read from "midi<port>ctl<letter>" (no number for port 0): program
    // changes "P,channel,program" and control changes "C,channel,controller,value", separated
    // by ";". Returns the text to show: the key name and the list, or an error. Commands
    // before a faulty one have been sent. Any thread; the settings are only read.
    std::string sendCustomMidi(int key, ofxIniSettings& settings);

    std::string noteCtl[maxPorts];
    std::string veloCtl[maxPorts];
    std::string trackCtl[maxPorts];
    std::string enveCtl[maxPorts];
    // Where the device dialogue and askContinue read their answers.
    std::istream* console = &std::cin;

    static MidiOutEx* midis[maxPorts];
    static int num;
    static std::atomic<int> selected;

private:
    // The port object a channel number goes to, or null when no port is open.
    static MidiOutEx* route(int c);
    static int routeIndex(int c);
    const std::string* controlList(int port, int group) const;
    bool runDeviceDialogue(ofxIniSettings& settings);
    void saveDevice(ofxIniSettings& settings, const std::string& name);
    void deletePorts();
};

// Asks "Continue? (y/n) " and reads one non-blank character: true for y or Y. The end of
// input is a no.
bool askContinue(std::istream& in = std::cin);
