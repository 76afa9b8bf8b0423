#pragma once

#include "ThreadSafety.h"

#include <mutex>

// The standard mutexes as capabilities the thread-safety analysis knows (libstdc++ does not
// annotate its own). Each still is the standard type, so code that takes it as one keeps
// working, unchecked.
class CAPABILITY("mutex") Mutex : public std::mutex {
public:
    void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { std::mutex::lock(); }
    void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { std::mutex::unlock(); }
    bool try_lock() TRY_ACQUIRE(true) NO_THREAD_SAFETY_ANALYSIS { return std::mutex::try_lock(); }
};

class CAPABILITY("mutex") RecursiveMutex : public std::recursive_mutex {
public:
    void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { std::recursive_mutex::lock(); }
    void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { std::recursive_mutex::unlock(); }
    bool try_lock() TRY_ACQUIRE(true) NO_THREAD_SAFETY_ANALYSIS {
        return std::recursive_mutex::try_lock();
    }
};

// Holds a mutex for a scope.
template <class Lockable> class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Lockable& lockable) ACQUIRE(lockable) : lockable(lockable) {
        lockable.lock();
    }
    ~MutexLock() RELEASE() { lockable.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Lockable& lockable;
};
