#pragma once

#include <atomic>
#include <ostream>

// One condition of a melody's rule list. Its state is atomic: the MIDI input thread, the
// serial reader thread and the main thread set it while the melody player and the main
// thread read it.
class CondRuleBase {
public:
    static constexpr int midiType = 1;
    static constexpr int serialType = 2;

    virtual ~CondRuleBase() = default;
    virtual bool check() const { return act.load(); }
    virtual int getType() const = 0;
    virtual void dump(std::ostream& out) const = 0;

    std::atomic<bool> act{false};
};
