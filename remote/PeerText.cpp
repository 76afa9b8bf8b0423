/*
 * Escapes bytes from the network for printing, and truncates with "..." before the result would
 * pass maxLength.
 */
#include "PeerText.h"

#include <cstdio>

std::string peerText(const std::string& text, size_t maxLength) {
    std::string shown;
    for (unsigned char c : text) {
        // A plain byte stays one character; an escaped one takes four, plus the terminator, in the
        // five-byte buffer.
        char piece[5] = {static_cast<char>(c), '\0'};
        if (c < 32 || c == 127)
            std::snprintf(piece, sizeof piece, "\\x%02X", c);
        std::string escaped(piece);
        // A piece that would go past the limit is dropped whole, so an escape is never cut in
        // half.
        if (shown.size() + escaped.size() > maxLength)
            return shown + "...";
        shown += escaped;
    }
    return shown;
}
