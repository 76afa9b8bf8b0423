#pragma once

#include "platform/ofConsole.h"

#include <mutex>

// Holds appLock (or nothing, given no lock) for a scope. Console lines written meanwhile on
// this thread are printed only once the lock is released, so the timing threads never wait
// on the console through appLock.
class AppLockGuard {
public:
    explicit AppLockGuard(std::recursive_mutex* lock) {
        if (lock)
            held = std::unique_lock<std::recursive_mutex>(*lock);
    }
    AppLockGuard(const AppLockGuard&) = delete;
    AppLockGuard& operator=(const AppLockGuard&) = delete;

    // Releases the lock early; the held-back lines follow at the end of the scope.
    void unlock() {
        if (held.owns_lock())
            held.unlock();
    }

private:
    // Declared first, so it ends after the lock is released.
    ofDeferredConsole console;
    std::unique_lock<std::recursive_mutex> held;
};
