#include "MidiControl.h"

#include "platform/ofConsole.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"

#include <ostream>

bool MidiControl::init(ofxIniSettings& settings, std::string controlName) {
    min = settings.get(controlName + "Mn", 0);
    max = settings.get(controlName + "Mx", 127);
    cc = settings.get(controlName + "Ch", -1);
    name = controlName;
    return cc != -1;
}

void MidiControl::init(ofxIniSettings& settings, std::string controlName,
                       std::atomic<int>* boundTarget) {
    if (init(settings, controlName))
        target = boundTarget;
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
    double product = static_cast<double>(max - min) * message.value;
    float x = static_cast<float>(min + product / 127);
    int value = static_cast<int>(x);
    if (value < lowest || value > highest) {
        ofConsoleOut() << "ignored " << name << "=" << value << std::endl;
        return true;
    }
    *target = value;
    return true;
}
