#include "PeerText.h"

#include <cstdio>

namespace {
// Bytes of the UTF-8 character that starts at text[i], 0 when none does: a lone or broken
// sequence, or one of the C1 controls (U+0080..U+009F), which some terminals obey as they do
// ESC.
size_t characterLength(const std::string& text, size_t i) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    if (lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
        return 0;
    return length;
}
} // namespace

std::string peerText(const std::string& text, size_t maxLength) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? (c < 32 || c == 127 ? 0 : 1) : characterLength(text, i);
        std::string piece;
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            piece = escaped;
            length = 1;
        } else {
            piece = text.substr(i, length);
        }
        if (shown.size() + piece.size() > maxLength)
            return shown + "...";
        shown += piece;
        i += length;
    }
    return shown;
}
