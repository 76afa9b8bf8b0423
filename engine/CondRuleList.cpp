/*
 * Dispatches input to a melody's rules by their type tag, casting each rule to the class its tag
 * names, and answers whether any rule is active.
 */
#include "CondRuleList.h"

#include "CondMidiRule.h"
#include "CondSerialRule.h"

void CondRuleList::add(std::unique_ptr<CondRuleBase> rule) {
    rules.push_back(std::move(rule));
}

bool CondRuleList::handle(const ofxMidiMessage& message) {
    bool taken = false;
    // There is no early exit, so every MIDI rule sees the message and two rules on one controller
    // both follow it.
    for (const auto& rule : rules)
        if (rule->getType() == CondRuleBase::midiType &&
            static_cast<CondMidiRule&>(*rule).handle(message))
            taken = true;
    return taken;
}

bool CondRuleList::handle(int byte, std::ostream& out) {
    bool any = false;
    for (const auto& rule : rules)
        if (rule->getType() == CondRuleBase::serialType)
            any = static_cast<CondSerialRule&>(*rule).handle(byte);
    out << byte << " " << std::flush;
    return any;
}

bool CondRuleList::isActive() const {
    for (const auto& rule : rules)
        if (rule->check())
            return true;
    return false;
}

void CondRuleList::dump(std::ostream& out) const {
    for (const auto& rule : rules)
        rule->dump(out);
}
