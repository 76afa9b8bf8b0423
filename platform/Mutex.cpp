#include "Mutex.h"

#include <system_error>

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // Without priority inheritance the mutex still works, as the standard one does.
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    int error = pthread_mutex_init(&handle, &attributes);
    if (error != 0) {
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        error = pthread_mutex_init(&handle, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::system_category(), "recursive mutex");
}

RecursiveMutex::~RecursiveMutex() {
    pthread_mutex_destroy(&handle);
}

// The analysis takes the annotations on trust here, as for the standard mutexes.
void RecursiveMutex::lock() NO_THREAD_SAFETY_ANALYSIS {
    if (int error = pthread_mutex_lock(&handle))
        throw std::system_error(error, std::system_category(), "recursive mutex");
}

void RecursiveMutex::unlock() NO_THREAD_SAFETY_ANALYSIS {
    pthread_mutex_unlock(&handle);
}

bool RecursiveMutex::try_lock() NO_THREAD_SAFETY_ANALYSIS {
    return pthread_mutex_trylock(&handle) == 0;
}
