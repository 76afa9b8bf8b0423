#include "app/InfoLineLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The second status line laid out for windows and texts of many sizes: the tempo, the notice
// and the time never overlap and the time ends a character before the right edge; a notice
// too long for its room goes in pages that hold all of it.
namespace {
constexpr int charWidth = InfoLineLayout::charWidth;

TEST(InfoLineLayout, TextsNeverOverlapAndTheTimeEndsInsideTheWindow) {
    const struct {
        int w;
        size_t tempo, time;
        int timeX, noticeStart;
        size_t noticeChars;
        bool timeGivesWay;
    } cases[] = {
        // The bundled set full screen: the notice where it always began.
        {1280, 21, 19, 1280 - 8 - 19 * 8, 220, (1120 - 8 - 220) / 8, false},
        // A long tempo pushes the notice right; no tempo (paused, dark modes) leaves it.
        {1280, 28, 19, 1120, 40 + 28 * 8 + 8, (1120 - 8 - 272) / 8, false},
        {1280, 0, 19, 1120, 220, (1120 - 8 - 220) / 8, false},
        // A long port name leaves the notice less room.
        {1280, 21, 70, 1280 - 8 - 70 * 8, 220, (712 - 8 - 220) / 8, false},
        // The window as it first opens: too little room beside the time, which gives way.
        {480, 21, 19, 480 - 8 - 19 * 8, 220, (480 - 8 - 220) / 8, true},
        // Too narrow for the time beside the tempo: it starts after the tempo.
        {300, 21, 19, 40 + 21 * 8 + 8, 220, (300 - 8 - 220) / 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " " + std::to_string(c.tempo) + " " +
                     std::to_string(c.time));
        InfoLineLayout line(c.w, c.tempo, c.time);
        EXPECT_EQ(line.timeX, c.timeX);
        EXPECT_EQ(line.noticeStart, c.noticeStart);
        EXPECT_EQ(line.timeGivesWay, c.timeGivesWay);
        EXPECT_EQ(line.noticeChars, c.noticeChars);
        int tempoEnd = InfoLineLayout::tempoX + charWidth * static_cast<int>(c.tempo);
        EXPECT_GE(line.noticeStart, tempoEnd + InfoLineLayout::gap);
        int noticeEnd = line.noticeStart + charWidth * static_cast<int>(line.noticeChars);
        if (line.timeGivesWay) {
            EXPECT_LE(noticeEnd, c.w - InfoLineLayout::rightMargin);
        } else {
            EXPECT_GE(line.noticeChars, InfoLineLayout::minNoticeChars);
            EXPECT_LE(noticeEnd + InfoLineLayout::gap, line.timeX);
        }
        if (c.w >= 480) {
            EXPECT_LE(line.timeX + charWidth * static_cast<int>(c.time),
                      c.w - InfoLineLayout::rightMargin);
        }
    }
}

TEST(InfoLineLayout, PagesHoldTheWholeTextBrokenAtBlanks) {
    const struct {
        std::string text;
        size_t chars;
        std::vector<std::string> pages;
    } cases[] = {
        {"image: a.jpg", 40, {"image: a.jpg"}},
        {"sample folder a is missing; sample folder b has no sound",
         30,
         {"sample folder a is missing;", "sample folder b has no sound"}},
        {"cannot write /a/very/long/path/melodies.txt",
         16,
         {"cannot write", "/a/very/long/pat", "h/melodies.txt"}},
        {"exactly ten", 11, {"exactly ten"}},
        {"two  blanks ", 5, {"two", "blank", "s"}},
        {"", 10, {}},
        {"   ", 10, {}},
        {"anything", 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pages = InfoLineLayout::pages(c.text, c.chars);
        EXPECT_EQ(pages, c.pages) << c.text;
        for (const std::string& page : pages)
            EXPECT_LE(page.size(), c.chars) << page;
    }
}
} // namespace
