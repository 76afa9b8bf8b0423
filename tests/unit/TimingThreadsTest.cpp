#include "app/testApp.h"
#include "engine/Analyzer.h"
#include "engine/Controller.h"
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
#include <future>
#include <memory>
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
        CaptureStdout();
        player.startThread(false, false);
        bool reached = waitForClock(clock, start + millis);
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
    std::recursive_mutex appLock;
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

struct DrumPaceCase {
    const char* name;
    int period;
    bool paused;
    int passMs;
    bool ticks;
};

TEST_F(TimingThreads, DrumPlayerPollsTheCycleAndSkipsWhilePausedOrWithoutPeriod) {
    const DrumPaceCase cases[] = {{"1280 ms beat: every 10 ms", 1280, false, 10, true},
                                  {"paused keeps the pace", 1280, true, 10, false},
                                  {"a beat below 128 ms: every millisecond", 100, false, 1, true},
                                  {"no beat period: no drum step", 0, false, 1, false},
                                  {"a beat below 0: no drum step", -640, false, 1, false}};
    for (const DrumPaceCase& c : cases) {
        clock.set(start);
        envelope = std::make_unique<Envelope>();
        DrumKit kit;
        beatPeriod = c.period;
        paused = c.paused;
        DrumPlayer player(&kit, envelope.get(), &appLock, app.get(), &beatPeriod, &paused);
        std::string printed = runFor(player, 33 * c.passMs);
        EXPECT_EQ(printed, "DrumPlayer thread started\n") << c.name;
        uint64_t elapsed = clock.elapsedMillis() - start;
        EXPECT_EQ(elapsed % c.passMs, 0u) << c.name;
        // The last pass polled one pass length before the clock stopped, or as it stopped when
        // the stop cut the last sleep short.
        auto slotAt = [&](uint64_t ms) {
            return c.ticks ? int(ms % c.period * DrumKit::numSlots / c.period) : 0;
        };
        EXPECT_TRUE(kit.position == slotAt(elapsed - c.passMs) || kit.position == slotAt(elapsed))
            << c.name << ": slot " << kit.position << " after " << elapsed << " ms";
    }
}

// Each pass is due one step after the previous one was due, however late it ran, until it
// runs more than a step late: then the next starts at once and the grid moves there.
TEST(PassPacing, DeadlinesKeepTheirGridAndReAnchorAfterAStall) {
    struct Step {
        uint64_t step, endedAt, due;
    };
    const Step steps[] = {
        {100, 1010, 1100}, // a pass that took 10 of its 100
        {100, 1150, 1200}, // one that started 50 late: the next is still on the grid
        {100, 1299, 1300}, // within a hair of its successor's deadline
        {50, 1320, 1350},  // the step read afresh
        {100, 1500, 1500}, // ended exactly on the next deadline: no stall
        {100, 1700, 1700}, // a stall: ended 100 past the next deadline, which moves there
        {100, 1710, 1800},
    };
    PassPacer pacer(1000);
    for (const Step& s : steps)
        EXPECT_EQ(pacer.next(s.step, s.endedAt), s.due) << s.endedAt;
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
    players.stop();
    std::string printed = GetCapturedStdout();
    EXPECT_EQ(pitches, (std::vector<int>{60, 61, 62, 60, 61, 62}));
    // The two threads start together, and their lines may interleave.
    EXPECT_NE(printed.find("MidiPlayer thread started"), std::string::npos);
    EXPECT_NE(printed.find("DrumPlayer thread started"), std::string::npos);
    for (int i = 0; i < 500 && master.getCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(master.getCount(), 0);
}
} // namespace
