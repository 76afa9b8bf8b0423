#pragma once

#include "playback/NoteMaster.h"
#include "playback/NotePlayer.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Holds the live scheduler thread still while it exists: notes handed over stay in
// master.players, where a test sees them, and the test runs the passes itself (with the clock
// it installed). On destruction the notes left are deleted unsent and the thread runs again.
class SchedulerCapture {
public:
    SchedulerCapture();
    ~SchedulerCapture();
    SchedulerCapture(const SchedulerCapture&) = delete;
    SchedulerCapture& operator=(const SchedulerCapture&) = delete;

    // Deletes the notes scheduled so far, unsent.
    void clear();
    // The scheduled notes, in hand-over order.
    std::vector<NotePlayer*> notes();
    // One scheduler pass at nowMs (ms since program start, to the microsecond); returns its
    // sleep in ms.
    double pass(double nowMs) {
        return master.runPass(static_cast<int64_t>(std::llround(nowMs * 1000))) / 1000.0;
    }
};
