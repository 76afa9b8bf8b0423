/*
 * Checks how Ptrn turns text of the form name:divisor,velo;... into a name and a list of items,
 * and what its constructor prints back. It also checks how getNext walks those items. Then it
 * checks how PatternSet::init fills numbered slots from the settings r1, r2, and so on. Each table
 * row carries a note on the rule it pins down.
 */
#include "engine/PatternSet.h"
#include "engine/Ptrn.h"
#include "platform/ofxIniSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct Item {
    int divisor;
    int velo;
};

struct ParseCase {
    std::string text;
    std::string name;
    std::vector<Item> items;
    std::string echo;
};

// Copies divisor and velo of each item in order, so items compare as plain values.
std::vector<Item> itemsOf(const Ptrn& p) {
    std::vector<Item> out;
    for (const PtrnItem* item : p.items)
        out.push_back({item->divisor, item->velo});
    return out;
}

// The echo is rebuilt from what was kept: the name, a colon, each item followed by ';', and a
// newline, so dropped text never shows. Numbers too large for an int are clamped, so 99999999999
// becomes 2147483647.
TEST(Pattern, ParsesTextsAsScanned) {
    const ParseCase cases[] = {
        {"walk:4,100;8,60;8,60", "walk", {{4, 100}, {8, 60}, {8, 60}}, "walk:4,100;8,60;8,60;\n"},
        {"x:4,100;oops;8,60", "x", {{4, 100}}, "x:4,100;\n"},     // a bad piece ends the list
        {"x:4 ,100", "x", {}, "x:\n"},                            // the comma must follow directly
        {"x: 4, 100", "x", {{4, 100}}, "x:4,100;\n"},             // blanks before each number
        {"x:0x10,0100", "x", {{16, 64}}, "x:16,64;\n"},           // hexadecimal and octal
        {"x:-4,+7xyz", "x", {{-4, 7}}, "x:-4,7;\n"},              // signs; trailing text ignored
        {"x:;;4,1;;2,2;", "x", {{4, 1}, {2, 2}}, "x:4,1;2,2;\n"}, // empty pieces skipped
        {"drums", "drums", {}, "drums:\n"},
        {":::", "", {}, ":\n"},
        {"::a:b:4,1", "a", {}, "a:\n"}, // the rest after the name starts with "b"
        {"x:99999999999,1", "x", {{2147483647, 1}}, "x:2147483647,1;\n"},
    };
    for (const ParseCase& c : cases) {
        testing::internal::CaptureStdout();
        Ptrn p(c.text);
        std::string echo = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(p.name, c.name.c_str()) << c.text;
        std::vector<Item> items = itemsOf(p);
        ASSERT_EQ(items.size(), c.items.size()) << c.text;
        for (size_t i = 0; i < items.size(); i++) {
            EXPECT_EQ(items[i].divisor, c.items[i].divisor) << c.text;
            EXPECT_EQ(items[i].velo, c.items[i].velo) << c.text;
        }
        EXPECT_EQ(echo, c.echo) << c.text;
    }
}

// The name is cut to 99 characters, yet the items after the colon are still read.
TEST(Pattern, LongNameIsCutTo99Characters) {
    testing::internal::CaptureStdout();
    Ptrn p(std::string(150, 'n') + ":4,1");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(p.name), std::string(99, 'n'));
    ASSERT_EQ(p.items.size(), 1u);
}

// Divisors are set to index + 1 so each item shows its position. Seven calls over three items wrap
// around, giving 0,1,2,0,1,2,0. A pattern with no items yields nullptr.
TEST(Pattern, GetNextCyclesAndNumbersItems) {
    testing::internal::CaptureStdout();
    Ptrn p("p:1,10;2,20;3,30");
    Ptrn empty("e");
    testing::internal::GetCapturedStdout();
    std::vector<int> indices;
    for (int i = 0; i < 7; i++) {
        PtrnItem* item = p.getNext();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->divisor, item->index + 1);
        indices.push_back(item->index);
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(empty.getNext(), nullptr);
}

// count is one above the number of filled slots, because slot 0 is never used.
struct SetCase {
    std::string ini;
    int count;
    std::vector<std::string> names; // slots 1..count-1
};

// Keys r1, r2, and so on are read until one is missing, empty or exactly NONE. Every slot up to
// maxSlots is checked, so slots at or beyond count must stay null.
TEST(PatternSet, ReadsNumberedKeysUpToFirstGap) {
    std::string all;
    for (int k = 1; k <= 50; k++)
        all += "r" + std::to_string(k) + "=p" + std::to_string(k) + ":4,1\n";
    std::vector<std::string> first49;
    for (int k = 1; k <= 49; k++)
        first49.push_back("p" + std::to_string(k));
    const SetCase cases[] = {
        {"", 1, {}},
        {"r1=NONE\nr2=b:1,1\n", 1, {}},
        {"r1=\n", 1, {}},                          // empty counts as absent
        {"r1=a:1,1\nr3=c:1,1\n", 2, {"a"}},        // a gap ends the reading
        {"r1=a:1,1\nr2=none\n", 3, {"a", "none"}}, // only NONE exactly stops
        {all, 50, first49},                        // r50 is never read
    };
    for (const SetCase& c : cases) {
        ofxIniSettings settings;
        settings.parse(c.ini);
        PatternSet set;
        EXPECT_EQ(set.count, 0);
        testing::internal::CaptureStdout();
        set.init(settings);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(set.count, c.count) << c.ini;
        EXPECT_EQ(set.slots[0], nullptr);
        for (int k = 1; k < PatternSet::maxSlots; k++) {
            if (k < c.count) {
                ASSERT_NE(set.slots[k], nullptr) << c.ini;
                EXPECT_EQ(set.slots[k]->name, c.names[k - 1]);
            } else {
                EXPECT_EQ(set.slots[k], nullptr) << c.ini << " slot " << k;
            }
        }
    }
}
} // namespace
