#pragma once

#include "platform/ofThread.h"

#include <Poco/Mutex.h>

#include <list>
#include <set>

// The registry of the program's long-running worker threads: stops them all with one call,
// lists them, and takes back the objects of ended threads it owns so that the frame loop
// destroys them.
//
// A thread is on threads from addThread until its body calls removeThread on itself. A thread
// handed over with owned = true then waits on stopped until cleanUp deletes it; any other
// thread (a global or a member of another object) just leaves the registry and is never
// deleted by it.
//
// Threads: addThread, stopAll, dump and cleanUp run on the main thread, removeThread on the
// ending worker. mutx guards all three lists and is held for each whole operation, except
// that cleanUp deletes (and so joins) its threads after releasing it.
class AllThreads {
public:
    AllThreads() = delete;

    static void addThread(ofThread* thread, bool owned = false);
    // Takes the thread off threads (every entry of it); an owned one goes once onto stopped.
    static void removeThread(ofThread* thread);
    // Clears every registered thread's running flag; waits for none of them.
    static void stopAll();
    // Some registered thread's body has not returned yet.
    static bool anyRunning();
    // The names of the registered threads, each followed by a blank, with no line end.
    static void dump();
    // Deletes the ended owned threads.
    static void cleanUp();

    static Poco::FastMutex mutx;
    static std::list<ofThread*> threads;
    static std::list<ofThread*> stopped;
    // Threads the registry deletes once they have removed themselves.
    static std::set<ofThread*> owned;
};
