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
    // The device stops taking bytes, as one holding back its flow control would: until resume,
    // every write of the program finds no room, however long that takes and however loaded the
    // machine (a buffer filled up instead frees room a moment later, when the kernel moves its
    // bytes on). Nothing the program wrote before is lost or reordered.
    void stall();
    // Another writer fills the way from the program to the device until no byte has gone in
    // for 200 ms; then it takes bytes again only as receive reads them, as a slow device does.
    // Returns the bytes written.
    size_t fill();
    // Whether the stalled device takes a byte now: it must not (should it, a zero byte goes in
    // ahead of the program's next ones).
    bool takesBytes();
    // The device takes bytes again; what waited arrives in order.
    void resume();
    // The device goes away: the master side is closed.
    void closeMaster();

private:
    int master = -1;
    std::string slavePath;
    // A second descriptor of the program's side, open while stalled: output stays stopped
    // through it.
    int stalled = -1;
};
