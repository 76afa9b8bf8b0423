#pragma once

#include <map>
#include <string>

class ofxIniSettings;
class ofxMidiMessage;
class testApp;

// Controller buttons, knob and command maps of the MIDI inputs: the play and stop buttons, the
// instrument knob (channel keys 0..F) and "ccmap" + k texts, which are either a switch
// ("$table", "$envelop", "$panx", "$pany") or commands for the command queue. Claims nothing
// until init has run.
//
// Threads: init runs once on the main thread at start-up. handle runs on the MIDI input thread
// (and on the main thread for peers and the command file) with appLock held by the caller.
class MidiKeyMapper {
public:
    void init(ofxIniSettings& settings, testApp* app);
    // True when the message is for one of the mapper's controllers.
    bool handle(const ofxMidiMessage& message);

    int playBtn = -1;
    int stopBtn = -1;
    int instrKnob = -1;
    testApp* app = nullptr;
    std::map<int, std::string> ccmap;

private:
    bool handleMapped(const std::string& text, int value);
};
