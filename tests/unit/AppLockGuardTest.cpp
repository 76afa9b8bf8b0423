/*
 * afterRelease holds back work while any AppLockGuard on this thread holds the lock. The work runs
 * in order once the outermost guard has released it, and work queued by that work runs after it.
 * Outside any guard the work runs at once.
 */
#include "platform/AppLockGuard.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {
// Whether another thread could take the lock now.
bool freeForOthers(RecursiveMutex& lock) {
    // The attempt is made from another thread because a recursive mutex always lets its owning
    // thread take it again.
    return std::async(std::launch::async,
                      [&lock] {
                          std::unique_lock<RecursiveMutex> attempt(lock, std::try_to_lock);
                          return attempt.owns_lock();
                      })
        .get();
}

TEST(AppLockGuardTest, WorkRunsInOrderOnceTheOutermostGuardHasReleasedTheLock) {
    RecursiveMutex lock;
    std::vector<std::string> done;
    {
        AppLockGuard outer(&lock);
        {
            AppLockGuard inner(&lock);
            // This is queued under the inner guard but waits for the outer one. When it finally
            // runs, freeForOthers proves the lock is already given up.
            AppLockGuard::afterRelease(
                [&] { done.push_back(freeForOthers(lock) ? "a" : "a held"); });
        }
        AppLockGuard::afterRelease([&] {
            done.push_back("b");
            // Queued while deferred work runs, this goes after b instead of running inside it.
            AppLockGuard::afterRelease([&] { done.push_back("c, put off by b"); });
        });
        EXPECT_TRUE(done.empty());
    }
    EXPECT_EQ(done, (std::vector<std::string>{"a", "b", "c, put off by b"}));
}

TEST(AppLockGuardTest, WorkRunsAtOnceOutsideEveryGuard) {
    RecursiveMutex lock;
    int runs = 0;
    AppLockGuard::afterRelease([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    {
        AppLockGuard guard(&lock);
        AppLockGuard::afterRelease([&] { ++runs; });
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(freeForOthers(lock));
}
} // namespace
