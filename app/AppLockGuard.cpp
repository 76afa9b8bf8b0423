#include "AppLockGuard.h"

#include <utility>
#include <vector>

namespace {
// The guards of this thread that hold the lock, and the work waiting for the last of them.
thread_local int holding = 0;
thread_local std::vector<std::function<void()>> waiting;
} // namespace

AppLockGuard::AppLockGuard(std::recursive_mutex* lock) {
    if (!lock)
        return;
    held = std::unique_lock<std::recursive_mutex>(*lock);
    ++holding;
}

AppLockGuard::~AppLockGuard() {
    unlock();
}

void AppLockGuard::unlock() {
    if (!held.owns_lock())
        return;
    held.unlock();
    if (--holding > 0)
        return;
    // Work may put off more work; it runs at once, as no guard holds the lock now.
    std::vector<std::function<void()>> due;
    due.swap(waiting);
    for (auto& work : due)
        work();
}

void AppLockGuard::afterRelease(std::function<void()> work) {
    if (holding == 0)
        work();
    else
        waiting.push_back(std::move(work));
}
