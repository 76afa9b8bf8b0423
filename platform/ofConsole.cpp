#include "ofConsole.h"

#include <unistd.h>

int ofConsoleReadChar() {
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}
