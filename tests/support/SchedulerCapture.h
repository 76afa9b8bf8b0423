#pragma once

#include "playback/NoteMaster.h"
#include "playback/NotePlayer.h"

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
    // One scheduler pass at time now; returns its sleep.
    int pass(long now) { return master.runPass(now); }
};
