/*
 * Works out where the second status line's texts go, from the window width and the lengths of the
 * tempo and time texts. It also splits a notice into pages that fit its room. The constructor
 * places the notice after the tempo, right-aligns the time and gives the notice what lies between
 * them. pages is a greedy wrap at blanks.
 */
#include "InfoLineLayout.h"

#include <algorithm>

namespace {
int widthOf(size_t chars) {
    return InfoLineLayout::charWidth * static_cast<int>(chars);
}

size_t charsIn(int pixels) {
    return pixels > 0 ? static_cast<size_t>(pixels / InfoLineLayout::charWidth) : 0;
}
} // namespace

InfoLineLayout::InfoLineLayout(int w, size_t tempoChars, size_t timeChars) {
    // 0 stands for no tempo, which leaves the notice at noticeX.
    int tempoEnd = tempoChars > 0 ? tempoX + widthOf(tempoChars) : 0;
    // A 20-character tempo ends at 40+160=200, and 208 < 220 gives 220. A 30-character tempo gives
    // 280+8=288.
    noticeStart = std::max(noticeX, tempoEnd + gap);
    // Right-aligned; a window too narrow for it cuts it on the right rather than the tempo.
    timeX = std::max(w - rightMargin - widthOf(timeChars), tempoEnd > 0 ? tempoEnd + gap : 0);
    // (728-8-220)/8 = 62 characters; a negative room gives 0.
    noticeChars = charsIn(timeX - gap - noticeStart);
    if (noticeChars < minNoticeChars) {
        timeGivesWay = true;
        // With too little room, the notice runs up to the right margin and the time is hidden.
        noticeChars = charsIn(w - rightMargin - noticeStart);
    }
}

std::vector<std::string> InfoLineLayout::pages(const std::string& text, size_t chars) {
    std::vector<std::string> result;
    if (chars == 0)
        return result;
    std::string page;
    size_t at = 0;
    while (at < text.size()) {
        // When no blank is left, find gives npos and min turns it into the text's end.
        size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        // Runs of blanks give empty words, which the inner loop skips.
        at = end + 1;
        while (!word.empty()) {
            // With chars 10, page "ab" and word "cdefgh": 2+1+6=9 fits, so the page becomes "ab
            // cdefgh".
            if (page.size() + (page.empty() ? 0 : 1) + word.size() <= chars) {
                page += (page.empty() ? "" : " ") + word;
                word.clear();
            } else if (page.empty()) {
                // Only on an empty page is a word cut into pieces of chars characters.
                result.push_back(word.substr(0, chars));
                word.erase(0, chars);
            } else {
                result.push_back(page);
                page.clear();
            }
        }
    }
    if (!page.empty())
        result.push_back(page);
    return result;
}
