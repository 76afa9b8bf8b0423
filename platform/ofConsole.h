#pragma once

#include <iosfwd>

// Reads one character from standard input; -1 at end of input, on error, or when a signal
// interrupts the wait.
int ofConsoleReadChar();

// Where a console line goes: standard output, or this thread's hold-back buffer while an
// ofDeferredConsole is alive on the thread.
std::ostream& ofConsoleOut();

// Holds back this thread's console lines (those written to ofConsoleOut) until the outermost
// instance ends, then prints them in order. Code holding a lock the timing threads wait for
// uses it, so that a slow or stopped terminal never holds up the sound.
// Each thread has its own buffer: any thread may use it, nothing is shared.
class ofDeferredConsole {
public:
    ofDeferredConsole();
    ~ofDeferredConsole();
    ofDeferredConsole(const ofDeferredConsole&) = delete;
    ofDeferredConsole& operator=(const ofDeferredConsole&) = delete;
};
