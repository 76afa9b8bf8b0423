/*
 * Sends console output to standard output or to a per-thread buffer; ofDeferredConsole counts its
 * nesting per thread, so only the outermost instance prints the held-back text.
 */
#include "ofConsole.h"

#include <unistd.h>

#include <iostream>
#include <sstream>

namespace {
thread_local int deferDepth = 0;
thread_local std::ostringstream heldBack;
} // namespace

int ofConsoleReadChar() {
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

std::ostream& ofConsoleOut() {
    if (deferDepth > 0)
        return heldBack;
    return std::cout;
}

ofDeferredConsole::ofDeferredConsole() {
    ++deferDepth;
}

ofDeferredConsole::~ofDeferredConsole() {
    // Inner instances only lower the depth; the buffer is emptied before printing, so the next
    // deferral starts clean.
    if (--deferDepth > 0)
        return;
    std::string text = heldBack.str();
    if (text.empty())
        return;
    heldBack.str({});
    std::cout << text << std::flush;
}
