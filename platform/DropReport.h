#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Counts what a full queue drops and words it as one console line at most once a second: the
// first drop is reported at once, later ones together, a second after the line before.
//
// Not locked: its owner keeps it to one thread, or calls it under the lock that guards the
// queue and prints the line after releasing that lock. Time is the program clock's.
class DropReport {
public:
    static constexpr uint64_t everyMs = 1000;

    // lead and tail: the line's text before and after the number dropped.
    explicit DropReport(std::string lead, std::string tail = "")
        : lead(std::move(lead)), tail(std::move(tail)) {}
    void count(uint64_t drops = 1) { dropped += drops; }
    // The line due now, which then counts as printed; empty while nothing was dropped since the
    // last line or that line is less than a second old.
    std::string take();
    // Milliseconds until a line is due: 0 when one is due now, -1 while nothing waits.
    int64_t dueInMs() const;

private:
    std::string lead;
    std::string tail;
    uint64_t dropped = 0;
    bool reported = false;
    uint64_t reportedAt = 0;
};
