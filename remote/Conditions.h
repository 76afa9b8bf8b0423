#pragma once

// The condition rules that let a paused melody play. No rules can be configured yet, so no
// melody has an active rule.
class Conditions {
public:
    virtual ~Conditions() = default;

    static bool isActive(int /*id*/) { return false; }
};
