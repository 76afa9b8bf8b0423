#pragma once

#include <atomic>

// The tuning in force. Read from any thread; loading a tuning replaces it in one step.
class Scale {
public:
    // Steps per octave of the loaded tuning; 0 when none is loaded.
    static std::atomic<int> m_NumNotes;

    // Steps per octave every note rule uses: the tuning's, or 12 without one.
    static int getNumNotes();
};
