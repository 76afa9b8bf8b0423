#pragma once

// Ends the process on an interrupt, termination, hang-up or quit signal even when the main
// thread cannot: a display server that stops answering holds the main thread inside the
// window system's calls, where it never reads the flag the signal handler raised, and the
// melodies would play on.
//
// Threads: start runs on the thread that installs the signal handlers; signalled runs in a
// signal handler (it only writes to a pipe). The watch thread waits on that pipe with the exit
// signals blocked. When the exit hook has not begun on another thread within takeOverMs of a
// signal, the watch thread runs it itself (ending every note) and ends the process; when it
// began but the process still lives endMs after the signal, the watch thread ends the process.
class ofExitWatch {
public:
    static constexpr int takeOverMs = 800;
    static constexpr int endMs = 1800;

    // Starts the watch thread of this process, once (a forked child starts its own).
    static void start();
    // Async-signal-safe: wakes the watch thread.
    static void signalled();
};
