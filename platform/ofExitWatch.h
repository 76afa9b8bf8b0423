#pragma once

// Ends the process on an interrupt, termination, hang-up or quit signal even when the main
// thread cannot: a display server that stops answering holds the main thread inside the
// window system's calls, where it never reads the flag the signal handler raised, and the
// melodies would play on.
//
// Threads: start runs on the thread that installs the signal handlers; signalled runs in a
// signal handler (it only writes to a pipe). The watch thread waits on that pipe with the exit
// signals blocked. When the exit hook has not begun on another thread within takeOverMs of a
// signal while the main thread is outside the application's own code (held up in the window
// system), the watch thread runs it itself (ending every note) and ends the process. A main
// thread busy in the application's code (a long start-up) gets until endMs to begin the hook:
// only then is it run here, a last resort. A hook begun elsewhere that has not ended the
// process endMs after the signal is cut short.
class ofExitWatch {
public:
    static constexpr int takeOverMs = 800;
    static constexpr int endMs = 1800;

    // Starts the watch thread of this process, once (a forked child starts its own).
    static void start();
    // Async-signal-safe: wakes the watch thread.
    static void signalled();

    // Marks, on the main thread, the application's own code running (setup, a frame update,
    // an input event), as against the window system's.
    class InApplication {
    public:
        InApplication();
        ~InApplication();
        InApplication(const InApplication&) = delete;
        InApplication& operator=(const InApplication&) = delete;

    private:
        bool outer;
    };
};
