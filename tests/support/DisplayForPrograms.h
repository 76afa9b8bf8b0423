#pragma once

#include "support/PrivateDisplay.h"

#include <memory>
#include <string>

// The display that programs started in its scope are given: the test's own, or a display
// server of its own that the test can take away under them. The test's own is theirs again
// afterwards.
class DisplayForPrograms {
public:
    explicit DisplayForPrograms(bool privateServer);
    ~DisplayForPrograms();
    DisplayForPrograms(const DisplayForPrograms&) = delete;
    DisplayForPrograms& operator=(const DisplayForPrograms&) = delete;

    // False when the private server did not start.
    bool ready() const { return !server || !server->name().empty(); }
    // Ends the private server.
    void takeAway();
    // The private server stops answering.
    void silence();

private:
    std::unique_ptr<PrivateDisplay> server;
    std::string previous;
    bool hadDisplay = false;
};
