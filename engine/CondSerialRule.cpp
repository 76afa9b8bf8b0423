/*
 * Sets the rule from its bit of each serial byte and prints its state.
 */
#include "CondSerialRule.h"

void CondSerialRule::dump(std::ostream& out) const {
    out << "serial(" << mask << ") act = " << (check() ? 1 : 0) << "\n";
}

bool CondSerialRule::handle(int byte) {
    act = (byte & mask) != 0;
    return true;
}
