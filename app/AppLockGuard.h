#pragma once

#include "platform/ofConsole.h"

#include <functional>
#include <mutex>

// Holds appLock (or nothing, given no lock) for a scope. Console lines written meanwhile on
// this thread are printed only once the lock is released, so the timing threads never wait
// on the console through appLock; slow work such as writing a file is put off the same way
// (afterRelease).
//
// Threads: any thread; what is held back belongs to the thread that holds the guard.
class AppLockGuard {
public:
    explicit AppLockGuard(std::recursive_mutex* lock);
    ~AppLockGuard();
    AppLockGuard(const AppLockGuard&) = delete;
    AppLockGuard& operator=(const AppLockGuard&) = delete;

    // Releases the lock early; the held-back lines follow at the end of the scope.
    void unlock();

    // Runs work once no AppLockGuard of this thread holds appLock any more: at once when none
    // does, else when the outermost one releases it. Not for code that holds appLock without
    // a guard (the timing threads).
    static void afterRelease(std::function<void()> work);

private:
    // Declared first, so it ends after the lock is released.
    ofDeferredConsole console;
    std::unique_lock<std::recursive_mutex> held;
};
