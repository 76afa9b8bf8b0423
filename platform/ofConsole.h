#pragma once

// Reads one character from standard input; -1 at end of input, on error, or when a signal
// interrupts the wait.
int ofConsoleReadChar();
