#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair standing in for a serial device: the program opens the slave path
// (devicePath), the test plays the device on the master side.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& devicePath() const { return slavePath; }
    // The device sends bytes to the program.
    void send(const std::vector<uint8_t>& bytes);
    // Bytes the program wrote, read until count have come or timeoutMs has passed.
    std::vector<uint8_t> receive(size_t count, int timeoutMs = 2000);
    // Another writer fills the way from the program to the device until it takes nothing more:
    // no byte has gone in for 200 ms (a pseudo-terminal frees some room a moment after a first
    // fill). Nothing reads it until receive, so it stays full. Returns the bytes written.
    size_t fill();
    // The device goes away: the master side is closed.
    void closeMaster();

private:
    int master = -1;
    std::string slavePath;
};
