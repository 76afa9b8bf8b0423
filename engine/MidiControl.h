#pragma once

#include "platform/ofxIniSettings.h"

#include <atomic>
#include <climits>
#include <string>

class ofxMidiMessage;

// A MIDI controller bound to one value of the application: controller value 0..127 maps
// linearly onto min..max. The target is atomic: the MIDI input thread writes it while other
// threads read it.
class MidiControl {
public:
    static constexpr int defaultMin = 0;
    static constexpr int defaultMax = 127;
    // What a setting naming a MIDI controller may be, and with -1 for none.
    static constexpr IntRange controllerNumbers{0, 127};
    static constexpr IntRange controllerOrNone{-1, 127};

    // Reads name + "Mn" and "Mx" (each within ends, else its default) and "Ch" (controller
    // number, -1 = none); true when a controller is configured.
    bool init(ofxIniSettings& settings, std::string name, IntRange ends = IntRange());
    // As above, and binds target when a controller is configured.
    void init(ofxIniSettings& settings, std::string name, std::atomic<int>* target,
              IntRange ends = IntRange());
    // For a range that also bounds the steps of its value (validate): min above max would
    // contradict itself, so both then take their defaults, reported.
    void keepOrdered(const ofxIniSettings& settings);
    // Writes the scaled value into the target when the message is for this control's
    // controller; false for any other message, and always while no controller is bound. A
    // scaled value outside lowest..highest is ignored with a console line.
    bool handle(const ofxMidiMessage& message);
    // Keeps v within min..max: raised to min first, then lowered to max.
    void validate(int& v) const;

    int min = defaultMin;
    int max = defaultMax;
    std::atomic<int>* target = nullptr;
    int cc = -1;
    std::string name;
    // The values the target can hold.
    int lowest = INT_MIN;
    int highest = INT_MAX;
};
