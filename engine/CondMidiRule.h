#pragma once

#include "CondRuleBase.h"

class ofxMidiMessage;

// Active while a MIDI controller holds it: with an off controller (above 0) the on controller
// switches it on and the off controller off; without one, the on controller's value sets it.
class CondMidiRule : public CondRuleBase {
public:
    CondMidiRule(int onCtl, int offCtl) : onCtl(onCtl), offCtl(offCtl) {}

    int getType() const override { return midiType; }
    void dump(std::ostream& out) const override;
    // True when the message's controller is one of this rule's.
    virtual bool handle(const ofxMidiMessage& message);

    const int onCtl;
    const int offCtl;
};
