#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Lets a console report about input from outside through at most once a period for each
// subject (a sender's address, a kind of loss), so that no sender can flood the console.
// Remembers at most maxSubjects subjects; when full it starts over.
//
// Threads: not guarded; its owner keeps it to one thread or holds a lock around each call.
class ReportThrottle {
public:
    explicit ReportThrottle(int periodMs, size_t maxSubjects = 256)
        : periodMs(periodMs), maxSubjects(maxSubjects) {}
    // True when a report on subject may go out now; the next is due a period later.
    bool due(const std::string& subject = "");

private:
    const int periodMs;
    const size_t maxSubjects;
    std::map<std::string, int64_t> lastReport; // program clock, ms
};
