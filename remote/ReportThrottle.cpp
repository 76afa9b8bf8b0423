/*
 * Rate-limits console reports per subject by remembering when each was last let through. A subject
 * is due when it is new or its period has passed.
 */
#include "ReportThrottle.h"

#include "platform/ofClock.h"

bool ReportThrottle::due(const std::string& subject) {
    int64_t now = static_cast<int64_t>(ofGetElapsedTimeMillis());
    auto last = lastReport.find(subject);
    if (last != lastReport.end() && now - last->second < periodMs)
        return false;
    // A new subject arriving at the limit clears every entry, so all subjects are due again.
    if (last == lastReport.end() && lastReport.size() >= maxSubjects)
        lastReport.clear();
    lastReport[subject] = now;
    return true;
}
