/*
 * Points DISPLAY at a private server when asked and, only in that case, restores or unsets the
 * test's own DISPLAY on destruction, since otherwise DISPLAY was never changed.
 */
#include "support/DisplayForPrograms.h"

#include <cstdlib>

DisplayForPrograms::DisplayForPrograms(bool privateServer) {
    // Presence is kept apart from the text, so a DISPLAY that was unset is unset again, not set to
    // an empty value.
    if (const char* old = std::getenv("DISPLAY")) {
        previous = old;
        hadDisplay = true;
    }
    if (!privateServer)
        return;
    server = std::make_unique<PrivateDisplay>();
    setenv("DISPLAY", server->name().c_str(), 1);
}

DisplayForPrograms::~DisplayForPrograms() {
    if (!server)
        return;
    if (hadDisplay)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

void DisplayForPrograms::takeAway() {
    if (server)
        server->stop();
}

void DisplayForPrograms::silence() {
    if (server)
        server->pause();
}
