#pragma once

#include <string>

#include <sys/types.h>

// A display server of the test's own (Xvfb), which the test can take away under a program.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Empty when the server did not start.
    const std::string& name() const { return display; }
    // The server stops answering, its connections left open.
    void pause();
    // Ends the server and waits for it.
    void stop();

private:
    pid_t pid = -1;
    std::string display;
};
