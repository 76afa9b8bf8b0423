#include "CondMidiRule.h"

#include "platform/ofxMidiMessage.h"

void CondMidiRule::dump(std::ostream& out) const {
    out << "midi(" << onCtl << "," << offCtl << ") act = " << (check() ? 1 : 0) << "\n";
}

bool CondMidiRule::handle(const ofxMidiMessage& message) {
    if (offCtl > 0) {
        // Off first: a rule whose two controllers are the same is switched off by it.
        if (message.control == offCtl) {
            act = false;
            return true;
        }
        if (message.control == onCtl) {
            act = true;
            return true;
        }
        return false;
    }
    if (message.control != onCtl)
        return false;
    act = message.value != 0;
    return true;
}
