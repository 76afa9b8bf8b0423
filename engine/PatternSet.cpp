/*
 * Loads numbered rhythm patterns from settings. Slot 0 stays null, and the destructor deletes
 * every slot.
 */
#include "PatternSet.h"

#include "Ptrn.h"
#include "platform/ofxIniSettings.h"

#include <string>

PatternSet::PatternSet() {
    for (Ptrn*& slot : slots)
        slot = nullptr;
}

PatternSet::~PatternSet() {
    for (Ptrn* slot : slots)
        delete slot;
}

void PatternSet::init(ofxIniSettings& settings) {
    int k = 1;
    for (; k < maxSlots; k++) {
        std::string value = settings.get("r" + std::to_string(k), "NONE");
        if (value == "NONE")
            break;
        delete slots[k];
        slots[k] = new Ptrn(value);
    }
    // Example: r1 and r2 set with r3 absent gives count 3.
    count = k;
}
