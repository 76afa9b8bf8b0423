#include "app/testApp.h"
#include "engine/Analyzer.h"
#include "engine/Controller.h"
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "engine/Melody.h"
#include "platform/ofClock.h"
#include "playback/DrumPlayer.h"
#include "playback/MidiPlayer.h"
#include "playback/PassPacer.h"
#include "support/OscLoopback.h"
#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Longer than any test lets a player run, however far it runs ahead of the test's thread.
const int endless = 1000000000;

// A playing melody of count notes of dur ticks each on a 100 x 100 picture.
Melody* melody(int id, int count, int dur) {
    Melody* m = new Melody(id);
    for (int i = 0; i < count; ++i)
        m->notes.push_back(new Note(ofVec3f(50, 50), 60 + i, 100, 0, dur));
    m->current = m->notes.begin();
    m->width = m->height = 100;
    m->paused = false;
    m->quality = 0;
    return m;
}

// Waits (in real time, at most 10 s) until the manual clock has reached millis.
bool waitForClock(ofManualClock& clock, uint64_t millis) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (clock.elapsedMillis() < millis) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A clock moved by hand whose chosen sleep overruns its deadline by a stall, as when the
// machine stops the process for a while; it counts the sleeps and the waits of the threads
// that use it.
class StallingClock : public ofManualClock {
public:
    using ofManualClock::ofManualClock;
    bool sleepUntilMicros(uint64_t deadline, ofWakeSignal* wake) override {
        bool woken = ofManualClock::sleepUntilMicros(deadline, wake);
        if (++sleeps == stallAtSleep && !woken)
            advance(stallMs);
        return woken;
    }
    bool waitUntilMicros(uint64_t deadline, ofWakeSignal* wake) override {
        ++waits;
        return ofManualClock::waitUntilMicros(deadline, wake);
    }
    int looks() const { return sleeps + waits; }

    int stallAtSleep = 0; // 1 for the first sleep; 0 for none
    uint64_t stallMs = 0;
    std::atomic<int> sleeps{0};
    std::atomic<int> waits{0};
};

// Waits (in real time, at most 10 s) until done() holds.
template <class Condition> bool waitFor(Condition done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Writes down when each slot that holds a hit fires, on the program clock, and fires
// nothing.
class HitLog : public DrumKit {
public:
    struct Hit {
        int slot;
        uint64_t atMicros;
        bool operator==(const Hit& other) const {
            return slot == other.slot && atMicros == other.atMicros;
        }
    };
    void drum(DrumEvent& slot, float, float, float) override {
        if (slot.empty())
            return;
        std::lock_guard<std::mutex> guard(logged);
        hits.push_back({static_cast<int>(&slot - slots), ofGetElapsedTimeMicros()});
    }
    std::vector<Hit> taken() {
        std::lock_guard<std::mutex> guard(logged);
        return hits;
    }

private:
    std::mutex logged;
    std::vector<Hit> hits;
};

// A melody with one drum hit per beat in the slot of its centre (a picture 128 wide).
std::unique_ptr<Melody> drummer(int slot) {
    auto m = std::make_unique<Melody>(slot);
    m->width = 128;
    m->height = 100;
    m->center = ofVec3f(float(slot), 50);
    DrumKit::mustHaveDrum(m.get());
    m->drumState->hits = 1;
    return m;
}

// The players run for real on the manual clock: every sleep of theirs moves it, so each pass
// takes exactly the time it sleeps. Notes stay in the held scheduler.
class TimingThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetClock(&clock);
        envelope = std::make_unique<Envelope>();
    }
    void TearDown() override { ofSetClock(nullptr); }

    std::unique_ptr<MidiPlayer> melodyPlayer() {
        return std::make_unique<MidiPlayer>(&analyzer, envelope.get(), &controller, &appLock,
                                            &beatPeriod, &tick, &paused);
    }

    // Starts the player, lets it run until the clock has moved by at least millis, then
    // stops it; returns what it printed.
    template <class Player> std::string runFor(Player& player, uint64_t millis) {
        return runFor(player, millis, clock);
    }
    template <class Player> std::string runFor(Player& player, uint64_t millis, ofManualClock& on) {
        CaptureStdout();
        player.startThread(false, false);
        bool reached = waitForClock(on, start + millis);
        player.waitForThread(true);
        EXPECT_TRUE(reached) << "the player stopped moving the clock";
        return GetCapturedStdout();
    }

    void clearMelodies() {
        for (Melody* m : analyzer.melodies)
            delete m;
        analyzer.melodies.clear();
    }

    std::vector<int> channels() {
        std::vector<int> out;
        for (NotePlayer* p : capture.notes())
            out.push_back(p->channel);
        return out;
    }

    const uint64_t start = 10000;
    ofManualClock clock{start};
    SchedulerCapture capture;
    std::unique_ptr<Envelope> envelope;
    std::unique_ptr<testApp> app = std::make_unique<testApp>(nullptr);
    Analyzer analyzer;
    Controller controller;
    RecursiveMutex appLock;
    std::atomic<int> beatPeriod{640};
    std::atomic<int> tick{200};
    std::atomic<bool> paused{false};
};

TEST_F(TimingThreads, DefaultChannelSequenceSkipsTheDrumChannel) {
    for (int id = 0; id < 20; ++id)
        analyzer.melodies.push_back(melody(id, 1, endless));
    Melody* own = *std::next(analyzer.melodies.begin(), 2);
    own->instrument = 0x0107;
    auto player = melodyPlayer();
    runFor(*player, 5 * tick);
    EXPECT_EQ(channels(), (std::vector<int>{2,  3,  0x0107, 5,  6, 7, 8, 9, 11, 12,
                                            13, 14, 15,     16, 1, 2, 3, 4, 5,  6}));
}

TEST_F(TimingThreads, SoloMelodyAloneOnItsChannelOrChannelOne) {
    struct Case {
        int instrument, channel;
    } cases[] = {{-1, 1}, {0, 0}, {0x0105, 0x0105}};
    for (const Case& c : cases) {
        clock.set(start);
        clearMelodies();
        for (int id = 0; id < 3; ++id)
            analyzer.melodies.push_back(melody(id, 1, endless));
        controller.solo = *std::next(analyzer.melodies.begin());
        controller.solo->instrument = c.instrument;
        auto player = melodyPlayer();
        runFor(*player, 5 * tick);
        std::vector<NotePlayer*> notes = capture.notes();
        ASSERT_EQ(notes.size(), 1u) << c.instrument;
        EXPECT_EQ(notes[0]->id, 1);
        EXPECT_EQ(notes[0]->channel, c.channel) << c.instrument;
        capture.clear();
    }
}

struct PaceCase {
    const char* name;
    bool paused;
    int tick, period;
    int passMs;
};

TEST_F(TimingThreads, MelodyPlayerKeepsPaceAlsoWhilePaused) {
    const PaceCase cases[] = {{"playing", false, 200, 640, 200},
                              {"paused", true, 200, 640, 200},
                              {"tick 0 passes every millisecond", false, 0, 640, 1},
                              {"tick below 0 passes every millisecond", false, -50, 640, 1},
                              {"no beat period", false, 200, 0, 200},
                              {"a beat period below 0", false, 200, -640, 200}};
    for (const PaceCase& c : cases) {
        clock.set(start);
        clearMelodies();
        analyzer.melodies.push_back(melody(1, 3, 0)); // a new note every tick
        paused = c.paused;
        tick = c.tick;
        beatPeriod = c.period;
        auto player = melodyPlayer();
        std::string printed = runFor(*player, 10 * c.passMs);
        int passes = player->loopCount - 1;
        uint64_t elapsed = clock.elapsedMillis() - start;
        EXPECT_GE(passes, 10) << c.name;
        // The passes fell one pass length apart from the start; the stop may have cut the
        // last sleep short.
        uint64_t paced = uint64_t(passes) * c.passMs;
        EXPECT_TRUE(elapsed == paced || elapsed == paced - c.passMs)
            << c.name << ": " << elapsed << " ms for " << passes << " passes";
        EXPECT_EQ(capture.notes().size(), c.paused ? 0u : size_t(passes)) << c.name;
        EXPECT_EQ(printed, "MidiPlayer thread started\n") << c.name;

        CaptureStdout();
        int loops = player->loopCount;
        player.reset();
        EXPECT_NEAR(std::stof(GetCapturedStdout()), float(elapsed) / loops, 0.01) << c.name;
        capture.clear();
    }
}

TEST_F(TimingThreads, MelodyStepsWeighTheMomentWithinTheBeat) {
    // One note that waits for a weight of 4: with 640 ms beats and 200 ms ticks the passes fall
    // at 0, 200, 400, 600, 800, ... ms into the beats, and only the multiples of 80 ms weigh 4.
    Melody* m = melody(1, 2, 0);
    m->notes.front()->synlev = 4;
    m->notes.back()->synlev = 4;
    analyzer.melodies.push_back(m);
    auto player = melodyPlayer();
    runFor(*player, 3200);
    int passes = player->loopCount - 1;
    // The first pass starts the first note; every later pass of weight 4 moves on.
    int weighed4 = 0;
    for (int i = 1; i < passes; ++i)
        weighed4 += MidiPlayer::getSynchLevel(long(start) + i * tick, beatPeriod) == 4;
    EXPECT_EQ(int(capture.notes().size()), 1 + weighed4);
    EXPECT_LT(1 + weighed4, passes);
}

// The melody player on a clock whose fifth sleep overruns by a stall: the pass after it
// plays the step due at the latest point of the grid, counted through the points the stall
// let pass, so every note falls on the original grid of ticks (but the one of a pass that
// woke between points, within a tick of its point) and each melody is where the elapsed
// ticks put it. No point plays twice or with another.
TEST_F(TimingThreads, MelodyPlayerKeepsItsGridThroughAStall) {
    const struct {
        const char* name;
        uint64_t stallMs;
        uint64_t pointsSkipped;
        bool lateNote;
    } cases[] = {{"a stall of 1.5 ticks", 150, 1, true},
                 {"a stall of 10.3 ticks", 1030, 10, true},
                 {"a stall ending exactly on a point", 300, 3, false}};
    const int count = 7;
    tick = 100;
    for (const auto& c : cases) {
        StallingClock stalling(start);
        stalling.stallAtSleep = 5;
        stalling.stallMs = c.stallMs;
        ofSetClock(&stalling);
        clearMelodies();
        analyzer.melodies.push_back(melody(1, count, 0)); // a new note every tick
        auto player = melodyPlayer();
        runFor(*player, 3000, stalling);
        ofSetClock(&clock);

        const uint64_t tickMicros = 100000;
        std::vector<uint64_t> points;
        int late = 0;
        for (NotePlayer* note : capture.notes()) {
            uint64_t since = uint64_t(note->startTime) - start * 1000;
            uint64_t point = since / tickMicros;
            if (since % tickMicros != 0)
                ++late;
            EXPECT_EQ(note->note, 60 + int(point % count)) << c.name << ": point " << point;
            if (!points.empty()) {
                EXPECT_GT(point, points.back()) << c.name << ": two notes at one point";
            }
            points.push_back(point);
        }
        EXPECT_EQ(late, c.lateNote ? 1 : 0) << c.name;
        ASSERT_GE(points.size(), 20u) << c.name;
        // Every point from the first to the last has its note, but those the stall let pass.
        EXPECT_EQ(points.back() + 1 - points.size(), c.pointsSkipped) << c.name;
        EXPECT_EQ(player->skippedPoints, c.pointsSkipped) << c.name;
        capture.clear();
    }
}

// A playing melody of count notes of one pass each, note i at x = i on a picture count wide:
// a note's place in the picture tells which grid point played it.
Melody* numberedMelody(int count) {
    Melody* m = melody(1, 0, 0);
    for (int i = 0; i < count; ++i)
        m->notes.push_back(new Note(ofVec3f(float(i), 50), 60, 100, 0, 0));
    m->current = m->notes.begin();
    m->width = count;
    return m;
}

// The melody player at a 10 ms tick on a clock whose fifth sleep, due for point 5, overruns:
// the pass after it plays the points it missed that fell less than 100 ms before it, in order
// and once each, then its own, all their notes handed over at once with no delay of their own;
// the older points are stepped through without a sound. Every other note falls on its point.
TEST_F(TimingThreads, MelodyPlayerPlaysThePointsALatePassMissedWithin100Ms) {
    struct Case {
        std::string name;
        uint64_t lateMs;
        uint64_t skipped, caughtUp;
    };
    std::vector<Case> cases = {{"3 ms late", 3, 0, 0},
                               {"99 ms late", 99, 0, 9},
                               {"100 ms late", 100, 1, 9},
                               {"150 ms late", 150, 6, 9}};
    for (uint64_t k = 1; k <= 9; ++k)
        cases.push_back({std::to_string(k) + " ticks and 5 ms late", 10 * k + 5, 0, k});
    tick = 10;
    const int count = 10000; // more points than a run reaches
    const uint64_t stalled = 5, looked = 40;
    for (const Case& c : cases) {
        StallingClock stalling(start);
        stalling.stallAtSleep = int(stalled);
        stalling.stallMs = c.lateMs;
        ofSetClock(&stalling);
        clearMelodies();
        analyzer.melodies.push_back(numberedMelody(count));
        auto player = melodyPlayer();
        runFor(*player, 10 * looked, stalling);
        ofSetClock(&clock);

        const uint64_t lateAt = (start + stalled * tick + c.lateMs) * 1000;
        std::vector<uint64_t> points, expected;
        for (uint64_t point = 0; point < looked; ++point)
            if (point < stalled || point >= stalled + c.skipped)
                expected.push_back(point);
        for (NotePlayer* note : capture.notes()) {
            uint64_t point = uint64_t(std::llround(note->pos.x * count));
            if (point >= looked)
                break;
            points.push_back(point);
            uint64_t due = (start + point * tick) * 1000;
            uint64_t at = point >= stalled && due <= lateAt ? lateAt : due;
            EXPECT_EQ(uint64_t(note->startTime), at) << c.name << ": point " << point;
            EXPECT_EQ(note->delay, 0) << c.name << ": point " << point;
        }
        EXPECT_EQ(points, expected) << c.name;
        EXPECT_EQ(player->skippedPoints, c.skipped) << c.name;
        EXPECT_EQ(player->caughtUpPoints, c.caughtUp) << c.name;
        capture.clear();
    }
}

// Each pass is due one step after the point of the previous one. A pass that starts late
// stands for the latest point already due, and after one that ends past the next deadline
// the next is due at the first point not yet past: the grid stays where it was, and the
// points gone by are counted (at the start of the next pass). Only a new step starts a grid
// of its own, at the point of the last pass.
TEST(PassPacing, DeadlinesKeepTheirGridThroughStalls) {
    enum Call { start, next };
    struct Step {
        Call call;
        uint64_t step, now;
        uint64_t due;    // what next returns, or the point start moves to
        uint64_t missed; // what start returns
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"on time, and late within a step",
         {{start, 0, 1000, 1000, 0},
          {next, 100, 1010, 1100, 0},
          {start, 0, 1150, 1100, 0},
          {next, 100, 1199, 1200, 0},
          {start, 0, 1200, 1200, 0},
          {next, 100, 1300, 1300, 0}}},
        {"a pass that ends 1.5 steps late",
         {{start, 0, 1000, 1000, 0}, {next, 100, 1150, 1200, 0}, {start, 0, 1200, 1200, 1}}},
        {"a sleep that ends 1.5 steps late",
         {{next, 100, 1010, 1100, 0}, {start, 0, 1250, 1200, 1}, {next, 100, 1250, 1300, 0}}},
        {"a stall of 10 steps",
         {{next, 100, 2030, 2100, 10}, {start, 0, 2100, 2100, 10}, {next, 100, 2110, 2200, 0}}},
        {"a stall ending exactly on a point",
         {{next, 100, 1010, 1100, 0}, {start, 0, 1400, 1400, 3}, {next, 100, 1400, 1500, 0}}},
        {"a pass ending exactly on a point",
         {{next, 100, 1300, 1300, 0}, {start, 0, 1300, 1300, 2}}},
        {"a new step after a stall",
         {{next, 100, 1010, 1100, 0},
          {start, 0, 1100, 1100, 0},
          {next, 250, 1420, 1600, 0},
          {start, 0, 1600, 1600, 1},
          {next, 250, 1610, 1850, 0}}},
    };
    for (const auto& c : cases) {
        PassPacer pacer(1000, 0); // no point is played late
        for (const Step& s : c.steps) {
            if (s.call == next) {
                EXPECT_EQ(pacer.next(s.step, s.now), s.due) << c.name << ", next at " << s.now;
            } else {
                PassPacer::Missed missed = pacer.start(s.now);
                EXPECT_EQ(missed.silent, s.missed) << c.name << ", start at " << s.now;
                EXPECT_EQ(missed.late, 0u) << c.name << ", start at " << s.now;
                EXPECT_EQ(pacer.point(), s.due) << c.name << ", start at " << s.now;
            }
        }
    }
}

// With a catch-up time of 250, a pass is told which of the points it missed fell less than
// 250 before it (to be played late) and which fell longer ago (to be counted silently); after
// a pass that ends past the next deadline the next is due at once when the latest point gone
// by fell less than 250 ago, else at the first point not yet past.
TEST(PassPacing, PointsMissedLessThanTheCatchUpAgoArePlayedLate) {
    enum Call { start, next };
    struct Step {
        Call call;
        uint64_t step, now;
        uint64_t due;          // what next returns, or the point start moves to
        uint64_t silent, late; // what start returns
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"late within a step", {{next, 100, 1010, 1100, 0, 0}, {start, 0, 1199, 1100, 0, 0}}},
        {"1.5 steps late", {{next, 100, 1010, 1100, 0, 0}, {start, 0, 1250, 1200, 0, 1}}},
        {"2.5 steps late, the oldest point 249 ago",
         {{next, 100, 1010, 1100, 0, 0}, {start, 0, 1349, 1300, 0, 2}}},
        {"the oldest point exactly 250 ago",
         {{next, 100, 1010, 1100, 0, 0}, {start, 0, 1350, 1300, 1, 1}}},
        {"a stall of 10 steps", {{next, 100, 1010, 1100, 0, 0}, {start, 0, 2130, 2100, 8, 2}}},
        {"a pass ending half a step past the next deadline is followed at once",
         {{next, 100, 1150, 1100, 0, 0}, {start, 0, 1151, 1100, 0, 0}}},
        {"a pass ending 2.2 steps past the next deadline is followed at once",
         {{next, 100, 1420, 1100, 0, 0}, {start, 0, 1421, 1400, 1, 2}}},
        {"a step longer than the catch-up, a pass ending 240 past a point",
         {{next, 400, 1640, 1400, 0, 0}, {start, 0, 1641, 1400, 0, 0}}},
        {"a step longer than the catch-up, a pass ending 250 past a point",
         {{next, 400, 1650, 1800, 0, 0}, {start, 0, 1800, 1800, 1, 0}}},
        {"a stall of 10 steps in a pass",
         {{next, 100, 2130, 1100, 0, 0}, {start, 0, 2131, 2100, 8, 2}}},
    };
    for (const auto& c : cases) {
        PassPacer pacer(1000, 250);
        for (const Step& s : c.steps) {
            if (s.call == next) {
                EXPECT_EQ(pacer.next(s.step, s.now), s.due) << c.name << ", next at " << s.now;
            } else {
                PassPacer::Missed missed = pacer.start(s.now);
                EXPECT_EQ(missed.silent, s.silent) << c.name << ", start at " << s.now;
                EXPECT_EQ(missed.late, s.late) << c.name << ", start at " << s.now;
                EXPECT_EQ(pacer.point(), s.due) << c.name << ", start at " << s.now;
            }
        }
    }
}

// With no hit in the cycle the drum player sleeps until it is woken: it does not look at the
// cycle every slot (a clock moved by hand shows every look). Woken by a drum part set, it
// fires the part's first hit at its slot's time on the beat, and sleeps from hit to hit.
TEST_F(TimingThreads, DrumPlayerSleepsWithoutHitsAndPlaysTheFirstHitOnTheBeat) {
    StallingClock counting(start);
    ofSetClock(&counting);
    envelope = std::make_unique<Envelope>(); // the beat starts now
    beatPeriod = 1280;                       // 10 ms a slot
    HitLog kit;
    {
        auto m = drummer(40);
        DrumPlayer player(&kit, envelope.get(), &appLock, app.get(), &beatPeriod, &paused);
        player.startThread(false, false);
        ASSERT_TRUE(waitFor([&] { return counting.looks() >= 1; }));
        // Long enough for a player that looked every slot to look thousands of times.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(counting.looks(), 1) << "the player looked again with nothing to play";
        EXPECT_EQ(counting.elapsedMillis(), start);

        counting.advance(1000); // slot 100
        kit.insert(m.get());
        ASSERT_TRUE(waitFor([&] { return kit.taken().size() >= 3; }));
        player.waitForThread(true);
        std::vector<HitLog::Hit> hits = kit.taken();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(hits[i], (HitLog::Hit{40, (start + 400 + (i + 1) * 1280) * 1000})) << i;
        // The idle look, the one woken by the part, then one per hit.
        EXPECT_LE(counting.looks(), 2 + int(hits.size()) + 1);
    }
    ofSetClock(&clock);
}

// The drum cycle's dot under the picture moves on with the beat between hits, since the
// kit's own position moves only when a hit fires; while paused it stays where the drums
// stopped.
TEST_F(TimingThreads, DrumDotFollowsTheBeatBetweenHits) {
    app->beatPeriod = 1280; // 10 ms a slot
    app->drumKit.position = 7;
    int first = app->drumDotPosition();
    for (int step = 1; step <= 3; ++step) {
        clock.advance(100);
        EXPECT_EQ(app->drumDotPosition(), (first + 10 * step) % DrumKit::numSlots) << step;
    }
    app->paused = true;
    clock.advance(100);
    EXPECT_EQ(app->drumDotPosition(), 7);
    app->paused = false;
}

// The drum player on a clock whose third sleep, due for the hit of slot 16 in the second beat,
// overruns by a stall; hits in slots 16 and 80 of a 1280 ms beat. A hit whose time passed less
// than 100 ms before the pass fires then, once and in order; the hits the stall let pass
// longer ago are lost, not fired late; every other hit falls on the beat.
TEST_F(TimingThreads, DrumPlayerKeepsTheBeatThroughAStall) {
    const struct {
        const char* name;
        uint64_t stallMs;
        int lateHits;
        int lostHits;
    } cases[] = {{"woken 11 ms late", 11, 1, 0},
                 {"ending 5 ms into a slot with a hit", 1925, 1, 3},
                 {"ending in an empty slot", 1000, 0, 2},
                 {"ending on a slot with a hit", 1920, 0, 3},
                 {"ending 99 ms after a hit", 2019, 1, 3},
                 {"ending 100 ms after a hit", 2020, 0, 4}};
    beatPeriod = 1280;
    const uint64_t beatMicros = 1280000;
    for (const auto& c : cases) {
        StallingClock stalling(start);
        stalling.stallAtSleep = 3;
        stalling.stallMs = c.stallMs;
        ofSetClock(&stalling);
        envelope = std::make_unique<Envelope>();
        HitLog kit;
        auto early = drummer(16), late = drummer(80);
        kit.insert(early.get());
        kit.insert(late.get());
        {
            DrumPlayer player(&kit, envelope.get(), &appLock, app.get(), &beatPeriod, &paused);
            runFor(player, 6000, stalling);
        }
        ofSetClock(&clock);
        std::vector<HitLog::Hit> hits = kit.taken();
        ASSERT_GE(hits.size(), 6u) << c.name;
        // Each hit's place in the sequence of planned hits, two a beat.
        int offBeat = 0, lost = 0;
        long previous = -1;
        for (const HitLog::Hit& h : hits) {
            ASSERT_TRUE(h.slot == 16 || h.slot == 80) << c.name;
            uint64_t planned = uint64_t(h.slot) * 10000;
            uint64_t beat = (h.atMicros - start * 1000 - planned) / beatMicros;
            uint64_t lateBy = h.atMicros - start * 1000 - beat * beatMicros - planned;
            EXPECT_LT(lateBy, 100000u) << c.name << ": a hit fired too late";
            offBeat += lateBy != 0;
            long index = long(beat) * 2 + (h.slot == 80);
            EXPECT_GT(index, previous) << c.name << ": a hit fired twice or out of order";
            lost += int(index - previous - 1);
            previous = index;
        }
        EXPECT_EQ(offBeat, c.lateHits) << c.name;
        EXPECT_EQ(lost, c.lostHits) << c.name;
    }
}

// Both players of one application object, running for real on the system clock.
struct LivePlayers {
    void start() {
        melodyPlayer = std::make_unique<MidiPlayer>(&analyzer, &envelope, &controller, &app.appLock,
                                                    &app.beatPeriod, &app.tick, &app.paused);
        drumPlayer = std::make_unique<DrumPlayer>(&kit, &envelope, &app.appLock, &app,
                                                  &app.beatPeriod, &app.paused);
        melodyPlayer->startThread(false, false);
        drumPlayer->startThread(false, false);
    }
    void stop() {
        melodyPlayer.reset();
        drumPlayer.reset();
    }

    testApp app{nullptr};
    Analyzer analyzer;
    Controller controller;
    Envelope envelope;
    DrumKit kit;
    std::unique_ptr<MidiPlayer> melodyPlayer;
    std::unique_ptr<DrumPlayer> drumPlayer;
};

// A player asleep for a tick of 24 days, or a drum step of 16 days, ends as soon as it is
// destroyed: the closing never waits out a sleep.
TEST(TimingThreadsLive, StoppingWakesPlayersFromTheLongestSleep) {
    LivePlayers players;
    players.app.beatPeriod = INT_MAX;
    players.app.tick = INT_MAX;
    CaptureStdout();
    players.start();
    while (players.melodyPlayer->loopCount < 2)
        std::this_thread::yield();
    // Let both reach their sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto stopped = std::async(std::launch::async, [&] { players.stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "a player slept on after it was stopped";
    GetCapturedStdout();
}

TEST(SynchLevel, WeightOfPositionsWithinTheBeat) {
    struct Case {
        long time;
        int period, level;
    } cases[] = {
        {0, 640, 4},   {10, 640, 1}, {20, 640, 2},       {40, 640, 3},   {80, 640, 4},
        {30, 640, 1},  {60, 640, 2}, {120, 640, 3},      {640, 640, 4},  {650, 640, 1},
        {639, 640, 1}, {9, 640, 4},  {-10, 640, 1},      {5, 0, 4},      {5, -100, 4},
        {1000, 64, 4}, {7, 1000, 4}, {LONG_MAX, 640, 3}, {125, 1000, 4}, {32, 1000, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MidiPlayer::getSynchLevel(c.time, c.period), c.level)
            << c.time << " in " << c.period;
}

struct SwingCase {
    const char* name;
    int baseTick, avar, pvar, n;
    int tick;
};

TEST(TickSwing, UpdatePeriod) {
    const SwingCase cases[] = {
        {"start of the swing", 200, 100, 1000, 0, 200},
        {"a fifth of the way", 200, 100, 1000, 1, 390},
        {"two fifths", 200, 100, 1000, 2, 317},
        {"three fifths", 200, 100, 1000, 3, 82},
        {"four fifths", 200, 100, 1000, 4, 9},
        {"half amplitude", 200, 50, 1000, 1, 295},
        {"avar 0 keeps the base", 200, 0, 1000, 3, 200},
        {"pvar 0 keeps the base", 200, 100, 0, 3, 200},
        {"pvar below 0 keeps the base", 200, 100, -1000, 3, 200},
        {"a swing above 100 percent goes below 0", 200, 150, 1000, 4, -85},
        {"beyond the int range stops at its end", 2000000000, 200, 1600000000, 1, INT_MAX},
    };
    testApp app(nullptr);
    for (const SwingCase& c : cases) {
        app.baseTick = c.baseTick;
        app.avar = c.avar;
        app.pvar = c.pvar;
        app.tick = 12345;
        app.updatePeriod(c.n);
        EXPECT_EQ(app.tick, c.tick) << c.name;
    }
}

struct OffsetCase {
    const char* name;
    int baseTick, avar, tick;
    float tick2drum, offset;
};

TEST(TickSwing, DrumOffsetFollowsTheSwing) {
    const OffsetCase cases[] = {
        {"top of the swing", 200, 100, 400, 10, 20},
        {"middle", 200, 100, 200, 10, 10},
        {"bottom", 200, 100, 0, 10, 0},
        {"part way", 200, 100, 390, 10, 19.5f},
        {"half amplitude", 200, 50, 250, 4, 6},
        {"avar 0", 200, 0, 390, 10, 0},
        {"base tick 0", 0, 100, 50, 10, 0},
    };
    testApp app(nullptr);
    for (const OffsetCase& c : cases) {
        app.baseTick = c.baseTick;
        app.avar = c.avar;
        app.tick = c.tick;
        app.tick2drum = c.tick2drum;
        EXPECT_FLOAT_EQ(app.getDrumOffset(), c.offset) << c.name;
    }
}

// Both players and the scheduler run for real on the system clock; the melody's notes arrive
// over OSC on loopback, while the main thread keeps changing the tempo, the swing, the pause
// and the panning the three threads read (ThreadSanitizer checks the sharing).
TEST(TimingThreadsLive, NotesOfSteppedMelodiesArriveOverOscWhileTheTempoChanges) {
    OscLoopback osc;
    MidiOut midiOut; // no port opened: the MIDI note path runs, sending nothing

    LivePlayers players;
    testApp& app = players.app;
    app.beatPeriod = 500;
    app.baseTick = app.tick = 20;
    app.pvar = 1000;
    Melody* m = melody(42, 3, 0);
    m->dest = Melody::DEST_MIDI_OSC;
    m->osc = &osc.sender;
    m->midiOut = &midiOut;
    players.analyzer.melodies.push_back(m);

    CaptureStdout();
    players.start();

    std::atomic<bool> done{false};
    std::thread mainThread([&] {
        for (int n = 0; !done; ++n) {
            app.avar = n % 2 ? 0 : 50;
            app.tick2drum = float(n % 3);
            app.beatPeriod = 400 + n % 200;
            app.updatePeriod(n);
            app.tick = 20;
            panning.enabled = n % 2;
            app.paused = n % 7 == 0;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            app.paused = false;
        }
    });
    std::vector<int> pitches;
    ReceivedOsc message;
    while (pitches.size() < 6 && osc.receiver.receive(message)) {
        if (message.address != "/te/note/on")
            continue;
        ASSERT_GE(message.numbers.size(), 7u);
        EXPECT_EQ(message.numbers[0], 42);
        pitches.push_back(static_cast<int>(message.numbers[4]));
    }
    done = true;
    mainThread.join();
    panning.enabled = false;
    uint64_t skipped = players.melodyPlayer->skippedPoints;
    players.stop();
    std::string printed = GetCapturedStdout();
    // A stall of the player longer than a tick (a busy machine, a sanitizer) steps the melody
    // over the points it let pass without a sound: its notes then skip, never more than that.
    if (skipped == 0) {
        EXPECT_EQ(pitches, (std::vector<int>{60, 61, 62, 60, 61, 62}));
    } else {
        EXPECT_EQ(pitches.size(), 6u);
        for (int pitch : pitches)
            EXPECT_TRUE(pitch >= 60 && pitch <= 62) << pitch;
    }
    // The two threads start together, and their lines may interleave.
    EXPECT_NE(printed.find("MidiPlayer thread started"), std::string::npos);
    EXPECT_NE(printed.find("DrumPlayer thread started"), std::string::npos);
    for (int i = 0; i < 500 && master.getCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(master.getCount(), 0);
}
} // namespace
