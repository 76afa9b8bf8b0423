/*
 * Gives a test both ends of a pseudo-terminal: the program under test opens the slave path, and
 * the test writes and reads the master. send and receive move bytes across. stall, takesBytes and
 * resume stop the slave's output through an extra descriptor kept in stalled. fill packs the path
 * from slave to master until it takes nothing more. takesBytes needs an earlier stall, and the
 * destructor restarts any stalled output before it closes the master.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal, and
    // O_CLOEXEC keeps the master out of child processes.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath = ptsname(master);
    // Until the program opens the slave, nothing must be lost or echoed back on the way.
    int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0)
        throw std::runtime_error("pseudo-terminal slave does not open");
    // Raw mode turns off echo, line editing and byte translation; the settings belong to the
    // terminal, so they still hold after this descriptor closes.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    close(slave);
}

PseudoTerminal::~PseudoTerminal() {
    if (stalled >= 0) {
        tcflow(stalled, TCOON);
        close(stalled);
    }
    closeMaster();
}

void PseudoTerminal::send(const std::vector<uint8_t>& bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pseudo-terminal write failed");
}

std::vector<uint8_t> PseudoTerminal::receive(size_t count, int timeoutMs) {
    std::vector<uint8_t> bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        pollfd p{master, POLLIN, 0};
        // A hang-up without data also ends the wait, and what came so far is returned.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buffer[256];
        // Reading no more than the bytes still wanted leaves any further ones for the next call.
        ssize_t n = read(master, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void PseudoTerminal::stall() {
    if (stalled >= 0)
        return;
    // Non-blocking, so takesBytes gets a failed write instead of waiting for room.
    stalled = open(slavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (stalled < 0 || tcflow(stalled, TCOOFF) != 0)
        throw std::runtime_error("pseudo-terminal output does not stop");
}

bool PseudoTerminal::takesBytes() {
    if (stalled < 0)
        throw std::logic_error("only a stalled device is asked whether it takes bytes");
    const uint8_t zero = 0;
    return write(stalled, &zero, 1) == 1;
}

void PseudoTerminal::resume() {
    if (stalled < 0)
        return;
    if (tcflow(stalled, TCOON) != 0)
        throw std::runtime_error("pseudo-terminal output does not restart");
    close(stalled);
    stalled = -1;
}

size_t PseudoTerminal::fill() {
    int writer = open(slavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0)
        throw std::runtime_error("pseudo-terminal slave does not open");
    const uint8_t filler[4096] = {};
    size_t written = 0;
    auto lastTaken = std::chrono::steady_clock::now();
    // The loop ends once 200 ms pass without a write taking anything; a partial write still counts
    // and starts the wait again.
    while (std::chrono::steady_clock::now() - lastTaken < std::chrono::milliseconds(200)) {
        ssize_t n = write(writer, filler, sizeof filler);
        if (n > 0) {
            written += static_cast<size_t>(n);
            lastTaken = std::chrono::steady_clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    close(writer);
    return written;
}

void PseudoTerminal::closeMaster() {
    if (master >= 0)
        close(master);
    master = -1;
}
