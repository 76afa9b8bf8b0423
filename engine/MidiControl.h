#pragma once

#include <atomic>
#include <climits>
#include <string>

class ofxIniSettings;
class ofxMidiMessage;

// A MIDI controller bound to one value of the application: controller value 0..127 maps
// linearly onto min..max. The target is atomic: the MIDI input thread writes it while other
// threads read it.
class MidiControl {
public:
    // Reads name + "Mn", "Mx" and "Ch" (controller number, -1 = none); true when a controller
    // is configured.
    bool init(ofxIniSettings& settings, std::string name);
    // As above, and binds target when a controller is configured.
    void init(ofxIniSettings& settings, std::string name, std::atomic<int>* target);
    // Writes the scaled value into the target when the message is for this control's
    // controller; false for any other message, and always while no controller is bound. A
    // scaled value outside lowest..highest is ignored with a console line.
    bool handle(const ofxMidiMessage& message);
    // Keeps v within min..max: raised to min first, then lowered to max.
    void validate(int& v) const;

    int min = 0;
    int max = 127;
    std::atomic<int>* target = nullptr;
    int cc = -1;
    std::string name;
    // The values the target can hold.
    int lowest = INT_MIN;
    int highest = INT_MAX;
};
