#pragma once

#include "CondRuleBase.h"

// Active while one bit of the last serial input byte is set.
class CondSerialRule : public CondRuleBase {
public:
    explicit CondSerialRule(int mask) : mask(mask) {}

    int getType() const override { return serialType; }
    void dump(std::ostream& out) const override;
    // Follows the rule's bit of the byte; always true.
    bool handle(int byte);

    const int mask;
};
