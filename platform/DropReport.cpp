#include "DropReport.h"

#include "ofClock.h"

std::string DropReport::take() {
    if (dueInMs() != 0)
        return std::string();
    std::string line = lead + std::to_string(dropped) + tail;
    dropped = 0;
    reported = true;
    reportedAt = ofGetElapsedTimeMillis();
    return line;
}

int64_t DropReport::dueInMs() const {
    if (dropped == 0)
        return -1;
    if (!reported)
        return 0;
    uint64_t now = ofGetElapsedTimeMillis();
    // A clock set back by a test counts as a second gone by.
    if (now < reportedAt || now - reportedAt >= everyMs)
        return 0;
    return static_cast<int64_t>(everyMs - (now - reportedAt));
}
