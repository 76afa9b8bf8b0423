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
    ofManualClock clock{1000};
    InfoString info;
    std::string text;
    ofColor color;
};

TEST_F(InfoStringTest, NothingShownAtStart) { EXPECT_FALSE(info.visible(text, color)); }

TEST_F(InfoStringTest, ShownUntilExpiry) {
    info.publish("image: a.jpg", ofColor::gray, 2000);
    clock.set(2999);
    ASSERT_TRUE(info.visible(text, color));
    EXPECT_EQ(text, "image: a.jpg");
    EXPECT_EQ(color, ofColor::gray);
    clock.set(3000);
    EXPECT_FALSE(info.visible(text, color));
}

TEST_F(InfoStringTest, NewestPublishReplacesTextColourAndExpiry) {
    info.publish("first", ofColor::red, 5000);
    clock.advance(100);
    info.publish("second", ofColor::aqua, 200);
    ASSERT_TRUE(info.visible(text, color));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(color, ofColor::aqua);
    clock.advance(200);
    EXPECT_FALSE(info.visible(text, color)); // the first line's longer expiry is gone too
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
    do {
        finished = done;
        std::string text;
        ofColor color;
        if (!info.visible(text, color))
            continue;
        ++reads;
        if ((text == "red") != (color == ofColor::red))
            ++mismatches;
    } while (!finished);
    publisher.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mismatches, 0);
}
} // namespace
