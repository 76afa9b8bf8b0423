#include "MidiControl.h"

#include "platform/ofConsole.h"
#include "platform/ofxMidiMessage.h"

#include <cmath>
#include <cstdio>
#include <ostream>

bool MidiControl::init(ofxIniSettings& settings, std::string controlName, IntRange ends) {
    min = settings.get(controlName + "Mn", defaultMin, ends);
    max = settings.get(controlName + "Mx", defaultMax, ends);
    cc = settings.get(controlName + "Ch", -1, controllerOrNone);
    name = controlName;
    return cc != -1;
}

void MidiControl::init(ofxIniSettings& settings, std::string controlName,
                       std::atomic<int>* boundTarget, IntRange ends) {
    if (init(settings, controlName, ends))
        target = boundTarget;
}

void MidiControl::keepOrdered(const ofxIniSettings& settings) {
    settings.keepOrdered(name + "Mn", min, defaultMin, name + "Mx", max, defaultMax);
}

void MidiControl::validate(int& v) const {
    if (v < min)
        v = min;
    if (v > max)
        v = max;
}

bool MidiControl::handle(const ofxMidiMessage& message) {
    if (!target || cc < 0 || message.control != cc)
        return false;
    // The range is taken in double: max - min of settings at the int ends is no int.
    double product = (static_cast<double>(max) - min) * message.value;
    float x = static_cast<float>(min + product / 127);
    // Checked while still a double: a value beyond an int's range cannot be cut to one. The
    // + 0.0 turns a -0 into 0.
    double whole = std::trunc(static_cast<double>(x)) + 0.0;
    if (whole < lowest || whole > highest) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", whole);
        ofConsoleOut() << "ignored " << name << "=" << text << std::endl;
        return true;
    }
    *target = static_cast<int>(whole);
    return true;
}
