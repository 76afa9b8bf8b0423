#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where the texts of the second status line go, in the 8-pixel-wide bitmap font: the tempo
// from the left, the MIDI port and the time against the right edge, and the notice between
// them, never over either. Where the window leaves a notice too little room, the time gives
// way to it while it shows. A notice longer than its room is shown in pages (see pages).
// Pure arithmetic: any thread.
class InfoLineLayout {
public:
    static constexpr int charWidth = 8;
    static constexpr int tempoX = 40;
    // Where a notice begins when the tempo leaves it room.
    static constexpr int noticeX = 220;
    // Between two texts: a character.
    static constexpr int gap = 8;
    // Between the time and the right edge: a whole character, so its last one shows whole.
    static constexpr int rightMargin = 8;
    // The fewest characters a notice is given beside the time.
    static constexpr size_t minNoticeChars = 12;

    // A window w pixels wide, with a tempo and a time of these lengths (0: not shown).
    InfoLineLayout(int w, size_t tempoChars, size_t timeChars);

    int timeX = 0;
    int noticeStart = noticeX;
    // How many characters of a notice fit in its room.
    size_t noticeChars = 0;
    // Whether the time is left out while a notice shows, as the room beside it is too small.
    bool timeGivesWay = false;

    // The text in pages of at most chars characters each, broken at blanks (a word longer than
    // a page is broken inside): every character but the blanks between pages, in order. Empty
    // for a text of blanks only, or for chars 0.
    static std::vector<std::string> pages(const std::string& text, size_t chars);
};
