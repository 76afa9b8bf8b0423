#include "PeerText.h"

#include <cstdio>

std::string peerText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < maxPeerText; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > maxPeerText)
        out += "...";
    return out;
}
