/*
 * Checks the platform time and random helpers. ofSetClock switches program time to an
 * ofManualClock, and nullptr switches it back to the system clock. ofSetRandomSource does the same
 * for the values that ofRandom scales into a range. Other checks cover seeding, which must repeat
 * a sequence, and drawing from several threads at once, which must keep every value in range.
 */
#include "platform/ofClock.h"
#include "platform/ofRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {
TEST(Clock, ManualClockDrivesProgramTime) {
    ofManualClock clock(500);
    ofSetClock(&clock);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 500u);
    // On a manual clock, sleeping moves the clock by the time asked instead of waiting: 500 + 250
    // = 750.
    ofSleepMillis(250);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 750u);
    clock.advance(1);
    // Seconds come from milliseconds, so 751 ms reads as 0.751.
    EXPECT_FLOAT_EQ(ofGetElapsedTimef(), 0.751f);
    ofSetClock(nullptr);
}

TEST(Clock, SystemClockMovesForward) {
    uint64_t before = ofGetElapsedTimeMillis();
    ofSleepMillis(20);
    EXPECT_GE(ofGetElapsedTimeMillis() - before, 20u);
}

TEST(Clock, TimestampFollowsFormat) {
    std::string stamp = ofGetTimestampString("%Y%m%d-%H%M%S");
    // %Y%m%d-%H%M%S gives eight date digits, a dash and six time digits: 15 characters.
    ASSERT_EQ(stamp.size(), 15u);
    EXPECT_EQ(stamp[8], '-');
}

TEST(Random, HalfOpenEvenWhereFloatRoundsUp) {
    // 1 - 1e-12 rounds to the upper bound in float; the result must stay below it.
    ofScriptedRandom script({0.0, 0.5, 1 - 1e-12});
    ofSetRandomSource(&script);
    EXPECT_EQ(ofRandom(2.f, 4.f), 2.f);
    // Source values are scaled into the range: 2 + 0.5 * (4 - 2) = 3.
    EXPECT_EQ(ofRandom(2.f, 4.f), 3.f);
    float top = ofRandom(2.f, 4.f);
    EXPECT_LT(top, 4.f);
    EXPECT_GT(top, 3.99f);
    EXPECT_EQ(ofRandom(4.f, 2.f), 2.f); // bounds in either order
    EXPECT_EQ(ofRandom(7.f, 7.f), 7.f);
    EXPECT_EQ(ofRandom(10.f), 5.f);
    ofSetRandomSource(nullptr);
}

TEST(Random, SeedRepeatsSequence) {
    ofSeedRandom(42);
    std::vector<float> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(ofRandom(100.f));
    ofSeedRandom(42);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ofRandom(100.f), first[i]);
}

// Four threads draw 20000 values each at the same time, and every value must fall in [-1, 1).
TEST(Random, ManyThreadsStayInRange) {
    std::vector<std::thread> threads;
    std::atomic<int> outside{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                float v = ofRandomf();
                if (!(v >= -1.f && v < 1.f))
                    ++outside;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(outside.load(), 0);
}
} // namespace
