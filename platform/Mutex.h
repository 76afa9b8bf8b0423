#pragma once

#include "ThreadSafety.h"

#include <mutex>
#include <pthread.h>

// The standard mutex as a capability the thread-safety analysis knows (libstdc++ does not
// annotate its own). It still is the standard type, so code that takes it as one keeps
// working, unchecked.
class CAPABILITY("mutex") Mutex : public std::mutex {
public:
    void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { std::mutex::lock(); }
    void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { std::mutex::unlock(); }
    bool try_lock() TRY_ACQUIRE(true) NO_THREAD_SAFETY_ANALYSIS { return std::mutex::try_lock(); }
};

// A recursive mutex that passes on priority (PTHREAD_PRIO_INHERIT): while a realtime thread
// waits for it, the thread that holds it runs at the waiter's priority, so ordinary threads
// that keep the holder from running no longer keep the waiter waiting. Where the system has no
// such mutex it is a plain recursive one.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // Throws std::system_error when the mutex cannot be taken (taken too often by one
    // thread), as the standard mutexes do.
    void lock() ACQUIRE();
    void unlock() RELEASE();
    bool try_lock() TRY_ACQUIRE(true);
    pthread_mutex_t* native_handle() { return &handle; }

private:
    pthread_mutex_t handle;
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
