#pragma once

#include "Mutex.h"
#include "ThreadSafety.h"
#include "ofConsole.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Holds appLock (or nothing, given no lock) for a scope. Console lines written meanwhile on
// this thread are printed only once the lock is released, and the file writes handed to
// afterRelease are made then, so the timing threads never wait on the console or a file
// through appLock.
// The thread-safety analysis knows that appLock is held in the scope.
class SCOPED_CAPABILITY AppLockGuard {
public:
    explicit AppLockGuard(RecursiveMutex* lock) ACQUIRE(lock) NO_THREAD_SAFETY_ANALYSIS {
        ++depth;
        if (lock)
            held = std::unique_lock<RecursiveMutex>(*lock);
    }
    ~AppLockGuard() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        unlock();
        if (--depth > 0)
            return;
        std::vector<std::function<void()>> actions;
        actions.swap(pending);
        for (const std::function<void()>& action : actions)
            action();
    }
    AppLockGuard(const AppLockGuard&) = delete;
    AppLockGuard& operator=(const AppLockGuard&) = delete;

    // Releases the lock early; the held-back lines and writes follow at the end of the scope.
    void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        if (held.owns_lock())
            held.unlock();
    }

    // Runs action at once when this thread is in no guard's scope, else at the end of the
    // outermost one, in the order given.
    static void afterRelease(std::function<void()> action) {
        if (depth == 0)
            action();
        else
            pending.push_back(std::move(action));
    }

private:
    // Declared first, so it ends after the lock is released.
    ofDeferredConsole console;
    std::unique_lock<RecursiveMutex> held;
    // This thread's guards in scope, and the writes waiting for the outermost one to end.
    static inline thread_local int depth = 0;
    static inline thread_local std::vector<std::function<void()>> pending;
};
