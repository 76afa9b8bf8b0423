#pragma once

#include "CondRuleBase.h"

#include <memory>
#include <ostream>
#include <vector>

class ofxMidiMessage;

// The rules of one melody, in the order they were configured; the melody counts as playing
// while any of them is active. The list is complete before it is published (see Conditions)
// and never changes afterwards, so any thread may walk it; the rules' states are atomic.
class CondRuleList {
public:
    void add(std::unique_ptr<CondRuleBase> rule);
    // Offers a control change to every MIDI rule; true when any took it.
    bool handle(const ofxMidiMessage& message);
    // Sets every serial rule from the byte, then prints the byte and a blank (no line end);
    // true when the list holds a serial rule.
    bool handle(int byte, std::ostream& out);
    bool isActive() const;
    void dump(std::ostream& out) const;
    bool empty() const { return rules.empty(); }

private:
    std::vector<std::unique_ptr<CondRuleBase>> rules;
};
