/*
 * Tests InfoString against a manual clock that the fixture installs before each test and removes
 * after it, so every expiry falls on an exact tick. publish sets text, colour and a lifetime
 * counted from the clock's current time. visible reports whether anything shows and copies it out,
 * paging a long text to a given width. publishActivity yields to a notice whose time is not over.
 * The last test publishes on one thread while reading on another, to check that text and colour
 * are always read as a pair.
 */
#include "app/InfoString.h"
#include "platform/ofClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
class InfoStringTest : public testing::Test {
protected:
    void SetUp() override { ofSetClock(&clock); }
    void TearDown() override { ofSetClock(nullptr); }
    // The clock starts at 1000, so a lifetime of 2000 ends at 3000.
    ofManualClock clock{1000};
    InfoString info;
    std::string text;
    ofColor color;
};

TEST_F(InfoStringTest, NothingShownAtStart) {
    EXPECT_FALSE(info.visible(text, color));
}

TEST_F(InfoStringTest, ShownUntilExpiry) {
    info.publish("image: a.jpg", ofColor::gray, 2000);
    // At 2999 the text still shows and at 3000, exactly 1000 + 2000, it is gone: expiry is
    // exclusive.
    clock.set(2999);
    ASSERT_TRUE(info.visible(text, color));
    EXPECT_EQ(text, "image: a.jpg");
    EXPECT_EQ(color, ofColor::gray);
    clock.set(3000);
    EXPECT_FALSE(info.visible(text, color));
}

TEST_F(InfoStringTest, NewestPublishReplacesTextColourAndExpiry) {
    info.publish("first", ofColor::red, 5000);
    // The second text, published at 1100 for 200, lasts until 1300, which the next advance
    // reaches.
    clock.advance(100);
    info.publish("second", ofColor::aqua, 200);
    ASSERT_TRUE(info.visible(text, color));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(color, ofColor::aqua);
    clock.advance(200);
    EXPECT_FALSE(info.visible(text, color)); // the first line's longer expiry is gone too
}

// A notice too long for its room shows page by page, each page for the notice's time.
TEST_F(InfoStringTest, LongNoticeShowsInPagesEachForItsTime) {
    // Published at 1000 for 1000; a width of 30 splits it into two pages, and each page gets the
    // full 1000: the first until 1999, the second from 2000 to 2999.
    info.publish("sample folder a is missing; sample folder b has no sound", ofColor::red, 1000);
    const std::pair<int, const char*> shown[] = {{1999, "sample folder a is missing;"},
                                                 {2000, "sample folder b has no sound"},
                                                 {2999, "sample folder b has no sound"}};
    for (const auto& [at, page] : shown) {
        clock.set(at);
        ASSERT_TRUE(info.visible(text, color, 30)) << at;
        EXPECT_EQ(text, page) << at;
    }
    clock.set(3000);
    EXPECT_FALSE(info.visible(text, color, 30));
}

// Routine network activity does not cover a notice whose time is not over, even when it
// comes several times a second; it replaces one that is over, or earlier activity.
TEST_F(InfoStringTest, ActivityCoversNoStandingNotice) {
    info.publish("not configured for network performance", ofColor::white, 2000);
    // Seven steps of 250 reach 2750, before the notice's expiry at 3000, so every activity must
    // leave it showing.
    for (int i = 0; i < 7; ++i) {
        clock.advance(250);
        info.publishActivity("discovery from 127.0.0.1:9000", ofColor::gray, 2000);
        ASSERT_TRUE(info.visible(text, color));
        EXPECT_EQ(text, "not configured for network performance");
    }
    // At 3000 the notice is over, so this activity replaces it; a later activity replaces an
    // earlier one, and a plain publish replaces activity.
    clock.advance(250);
    info.publishActivity("te 127.0.0.1:9000", ofColor::gray, 2000);
    ASSERT_TRUE(info.visible(text, color));
    EXPECT_EQ(text, "te 127.0.0.1:9000");
    info.publishActivity("discovery from 127.0.0.1:9001", ofColor::gray, 2000);
    ASSERT_TRUE(info.visible(text, color));
    EXPECT_EQ(text, "discovery from 127.0.0.1:9001");
    info.publish("image: a.jpg", ofColor::gray, 2000);
    ASSERT_TRUE(info.visible(text, color));
    EXPECT_EQ(text, "image: a.jpg");
}

TEST_F(InfoStringTest, ZeroDurationOrEmptyTextIsNeverShown) {
    info.publish("gone", ofColor::white, 0);
    EXPECT_FALSE(info.visible(text, color));
    info.publish("", ofColor::white, 1000);
    EXPECT_FALSE(info.visible(text, color));
}
} // namespace

namespace {
TEST(InfoStringThreads, TextAndColourStayTogether) {
    InfoString info;
    std::atomic<bool> done{false};
    // The long lifetimes keep each published text showing throughout, so visible fails only before
    // the first publish.
    std::thread publisher([&] {
        for (int i = 0; i < 20000; ++i) {
            if (i % 2)
                info.publish("red", ofColor::red, 60000);
            else
                info.publish("a longer aqua line", ofColor::aqua, 60000);
        }
        done = true;
    });
    int mismatches = 0, reads = 0;
    // The last read comes after the last publish, so there is always one.
    bool finished;
    // done is read before the check, so the pass that sees it true still reads after the final
    // publish.
    do {
        finished = done;
        std::string text;
        ofColor color;
        if (!info.visible(text, color))
            continue;
        ++reads;
        // Red text with a colour that is not red, or the aqua text with red, counts as a torn
        // read.
        if ((text == "red") != (color == ofColor::red))
            ++mismatches;
    } while (!finished);
    publisher.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mismatches, 0);
}
} // namespace
