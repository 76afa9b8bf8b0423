#include "engine/DrumKit.h"
#include "app/testApp.h"
#include "engine/Analyzer.h"
#include "engine/DrumInfo.h"
#include "engine/Envelope.h"
#include "engine/Melody.h"
#include "platform/ofClock.h"
#include "platform/ofRandom.h"
#include "playback/DrumPlayer.h"
#include "playback/OscSender.h"
#include "support/OscLoopback.h"
#include "support/ProcessStatics.h"
#include "support/ScheduledNote.h"
#include "support/SchedulerCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
const std::vector<int> defaultKit = {35, 38, 49, 52};

void setTypes(const std::vector<int>& types) {
    std::copy(types.begin(), types.end(), DrumKit::drumTypes);
    DrumKit::numDrumTypes = static_cast<int>(types.size());
}

// A melody with a drum state on a 128 x 100 picture, so that its centre's x is its slot.
std::unique_ptr<Melody> drummer(float x, int hits, int id = 7) {
    auto m = std::make_unique<Melody>(id);
    m->width = 128;
    m->height = 100;
    m->center = ofVec3f(x, 50);
    m->quality = 0;
    DrumKit::mustHaveDrum(m.get());
    m->drumState->hits = hits;
    return m;
}

// The slots that list m, once for each time it is listed.
std::vector<int> slotsOf(const DrumKit& kit, const Melody* m) {
    std::vector<int> found;
    for (int s = 0; s < DrumKit::numSlots; ++s)
        for (const Melody* listed : kit.slots[s])
            if (listed == m)
                found.push_back(s);
    return found;
}

std::vector<int> range(int from, int count) {
    std::vector<int> slots;
    for (int i = 0; i < count; ++i)
        slots.push_back((from + i) % DrumKit::numSlots);
    std::sort(slots.begin(), slots.end());
    return slots;
}

// Writes down each fired slot and what it was fired with, and fires nothing.
class RecordingKit : public DrumKit {
public:
    void drum(DrumEvent& slot, float volume, float offset, float duration) override {
        fired.push_back(static_cast<int>(&slot - slots));
        this->volume = volume;
        this->offset = offset;
        this->duration = duration;
    }
    std::vector<int> fired;
    float volume = 0, offset = 0, duration = 0;
};

class DrumKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessStatics();
        setTypes(defaultKit);
    }
    void TearDown() override { resetProcessStatics(); }
};

TEST_F(DrumKitTest, ListsAreReadAndPrinted) {
    std::string many, kept, ignored;
    for (int i = 1; i <= 60; ++i) {
        many += (i > 1 ? "," : "") + std::to_string(i);
        (i <= DrumKit::maxDrumTypes ? kept : ignored) += std::to_string(i) + " ";
    }
    std::vector<int> first57 = range(1, DrumKit::maxDrumTypes);
    const struct {
        std::string text;
        std::vector<int> table;
        std::string printed;
    } cases[] = {
        {"35,38,49,52", defaultKit, "35 38 49 52 [4] 35,38,49,52\n"},
        {" 36, 40 ,,42", {36, 40, 42}, "36 40 42 [3]  36, 40 ,,42\n"},
        {"snare,12abc -3", {0, 12, -3}, "0 12 -3 [3] snare,12abc -3\n"},
        {"", {}, "[0] \n"},
        {"99999999999", {INT_MAX}, "2147483647 [1] 99999999999\n"},
        {many, first57, kept + "ignored " + ignored + "[57] " + many + "\n"},
    };
    for (const auto& c : cases) {
        int table[DrumKit::maxDrumTypes + 1];
        table[DrumKit::maxDrumTypes] = -99; // a guard past the end
        int count = -1;
        CaptureStdout();
        DrumKit::initTypes(c.text, table, count);
        EXPECT_EQ(GetCapturedStdout(), c.printed) << c.text;
        EXPECT_EQ(std::vector<int>(table, table + count), c.table) << c.text;
        EXPECT_EQ(table[DrumKit::maxDrumTypes], -99) << c.text;
    }
}

TEST_F(DrumKitTest, HitsFallWithinSixteenSlotsFromTheCentre) {
    const struct {
        float x;
        int hits;
        std::vector<int> slots;
    } cases[] = {
        {64, 1, {64}},
        {64, 2, {64, 72}},
        {64, 3, {64, 69, 74}},
        {64, 4, {64, 68, 72, 76}},
        {64.9f, 16, range(64, 16)},
        {120, 17, range(120, 17)}, // step 1, round the end of the cycle
        {0, 8, {0, 2, 4, 6, 8, 10, 12, 14}},
        {127.9f, 1, {127}},
        {64, 0, {}},
        {64, -2, {}},
        {64, DrumKit::numSlots, range(0, 128)},
        {64, 300, range(0, 128)}, // more hits than slots: each slot once
        {128 + 3, 1, {3}},        // a centre moved off the picture: round the cycle
        {-1.5f, 2, {7, 127}},     // and from below: -1 and -1 + 8
    };
    for (const auto& c : cases) {
        DrumKit kit;
        auto m = drummer(c.x, c.hits);
        kit.insert(m.get());
        EXPECT_EQ(slotsOf(kit, m.get()), c.slots) << c.x << " with " << c.hits;
        kit.remove(m.get());
        EXPECT_TRUE(slotsOf(kit, m.get()).empty()) << c.x << " with " << c.hits;
    }
}

TEST_F(DrumKitTest, HitCountChangesPlaceTheMelodyAgain) {
    DrumKit kit;
    Melody m(3);
    m.width = 128;
    m.center = ofVec3f(10, 0);
    Melody other(4);
    other.width = 128;
    other.center = ofVec3f(10, 0);
    kit.incMelody(&other);
    using Op = std::function<void()>;
    const struct {
        const char* name;
        Op op;
        bool state;
        int hits;
        std::vector<int> slots;
    } steps[] = {
        {"down without a drum state does nothing", [&] { kit.decMelody(&m); }, false, 0, {}},
        {"up makes one hit", [&] { kit.incMelody(&m); }, true, 1, {10}},
        {"up again", [&] { kit.incMelody(&m); }, true, 2, {10, 18}},
        {"down", [&] { kit.decMelody(&m); }, true, 1, {10}},
        {"down to none leaves the cycle", [&] { kit.decMelody(&m); }, true, 0, {}},
        {"down at none stays", [&] { kit.decMelody(&m); }, true, 0, {}},
        {"a value of 127",
         [&] {
             m.drumState->hits = 127;
             kit.assignDrum(&m);
         },
         true, 127, range(10, 127)},
        {"up to 128", [&] { kit.incMelody(&m); }, true, 128, range(0, 128)},
        {"up stops at 128", [&] { kit.incMelody(&m); }, true, 128, range(0, 128)},
        {"removed keeps its hits", [&] { kit.remove(&m); }, true, 128, {}},
        {"a value of 3",
         [&] {
             m.drumState->hits = 3;
             kit.assignDrum(&m);
         },
         true,
         3,
         {10, 15, 20}},
        {"cleared", [&] { kit.clear(); }, true, 3, {}},
    };
    for (const auto& s : steps) {
        s.op();
        ASSERT_EQ(m.drumState != nullptr, s.state) << s.name;
        if (m.drumState) {
            EXPECT_EQ(m.drumState->hits, s.hits) << s.name;
        }
        EXPECT_EQ(slotsOf(kit, &m), s.slots) << s.name;
        EXPECT_EQ(m.isDrumming(), s.hits != 0) << s.name;
        EXPECT_EQ((m.getPlayingState() & 2) != 0, s.hits != 0) << s.name;
        if (std::string(s.name) != "cleared") {
            EXPECT_EQ(slotsOf(kit, &other), std::vector<int>{10}) << s.name;
        }
    }
}

TEST_F(DrumKitTest, NextDrumTypeGoesRoundTheKit) {
    const struct {
        int types, from, to;
    } cases[] = {{4, 0, 1}, {4, 3, 0}, {4, -1, 0}, {4, 9, 2}, {1, 0, 0}, {0, 2, 2}};
    for (const auto& c : cases) {
        setTypes(std::vector<int>(defaultKit.begin(), defaultKit.begin() + c.types));
        DrumKit kit;
        auto m = drummer(64, 2);
        m->drumState->typeIndex = c.from;
        kit.insert(m.get());
        kit.changeDrum(m.get());
        EXPECT_EQ(m->drumState->typeIndex, c.to) << c.types << " types from " << c.from;
        EXPECT_EQ(slotsOf(kit, m.get()), (std::vector<int>{64, 72}));
    }
    setTypes(defaultKit);
    DrumKit kit;
    Melody fresh(1);
    kit.changeDrum(&fresh);
    ASSERT_NE(fresh.drumState, nullptr);
    EXPECT_EQ(fresh.drumState->typeIndex, 1);
}

TEST_F(DrumKitTest, SoundingHitsOfEveryEight) {
    const struct {
        int maxHit;
        const char* pattern; // 16 hits, x sounds
    } cases[] = {{0, "xxxxxxxxxxxxxxxx"},
                 {3, "xxx.....xxx....."},
                 {1, "x.......x......."},
                 {8, "xxxxxxxxxxxxxxxx"}};
    for (const auto& c : cases) {
        DrumInfo d;
        d.maxHit = c.maxHit;
        std::string pattern;
        for (int i = 0; i < 16; ++i)
            pattern += d.getDrumHit() ? 'x' : '.';
        EXPECT_EQ(pattern, c.pattern) << c.maxHit;
    }
}

TEST_F(DrumKitTest, SoundingHitKeysStayWithinOneToEight) {
    const struct {
        std::vector<int> keys; // +1 or -1
        std::vector<int> results;
    } cases[] = {
        {{1}, {5}},
        {{-1}, {3}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, {5, 6, 7, 8, 8, 8, 8, 8}},
        {{-1, -1, -1, -1, 1}, {3, 2, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        DrumKit kit;
        Melody m(1);
        std::vector<int> results;
        for (int key : c.keys)
            results.push_back(key > 0 ? kit.plusDrum(&m) : kit.minusDrum(&m));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(m.drumState->maxHit, c.results.back());
        EXPECT_EQ(m.drumState->hits, 0);
    }
}

TEST_F(DrumKitTest, TickFiresEverySlotPassedOnce) {
    const struct {
        int from;
        float phase;
        std::vector<int> fired;
    } cases[] = {
        {0, 0.0f, {}},
        {0, 0.9f / 128, {}}, // still in the slot fired last
        {0, 5.5f / 128, {1, 2, 3, 4, 5}},
        {120, 3.2f / 128, {121, 122, 123, 124, 125, 126, 127, 0, 1, 2, 3}},
        {127, 0.0f, {0}},
        {126, 1.0f, {127, 0}},                 // a whole beat: round to its start
        {3, 1.25f + 2.0f / 128, range(4, 31)}, // beyond a beat: its part within one
        {5, std::numeric_limits<float>::quiet_NaN(), {}},
        {64, 63.5f / 128,
         [] {
             std::vector<int> lap;
             for (int i = 1; i < 128; ++i)
                 lap.push_back((64 + i) % 128);
             return lap;
         }()},
    };
    for (const auto& c : cases) {
        RecordingKit kit;
        kit.position = c.from;
        kit.tick(c.phase, 100, 7.5f, 500);
        EXPECT_EQ(kit.fired, c.fired) << c.from << " to " << c.phase * 128;
        EXPECT_EQ(kit.position, c.fired.empty() ? c.from : c.fired.back()) << c.from;
        if (!c.fired.empty()) {
            EXPECT_EQ(kit.volume, 100);
            EXPECT_EQ(kit.offset, 7.5f);
            EXPECT_FLOAT_EQ(kit.duration, 450);
        }
    }
}

// The drum player's passes on a clock moved by hand, one slot every 10 ms, hits in slots 1, 3,
// 72, 87 and 100: each pass plans the next at the start of the next slot that holds a hit.
// A pass at that time fires the present slot (the one planned); a pass before it (woken by a
// change), a pause or a pass without a beat period fires nothing, and a pass after a stall
// fires only the slots of its last 100 ms: none whose time went by longer ago, nor any in a
// burst.
TEST_F(DrumKitTest, PassesFireThePlannedSlotAndNoneLongGone) {
    ofManualClock clock(1000);
    ofSetClock(&clock);
    {
        testApp app{nullptr};
        Envelope envelope;
        RecordingKit kit;
        std::vector<std::unique_ptr<Melody>> drummers;
        for (int slot : {1, 3, 72, 87, 100}) {
            drummers.push_back(drummer(float(slot), 1));
            kit.insert(drummers.back().get());
        }
        DrumPlayer player(&kit, &envelope, &app.appLock, &app, &app.beatPeriod, &app.paused);
        const uint64_t none = DrumPlayer::noHit;
        const struct {
            int atMs, beat;
            bool paused;
            std::vector<int> fired;
            uint64_t nextMs;
        } passes[] = {
            {0, 1280, false, {}, 10},    // the first pass only plans
            {10, 1280, false, {1}, 30},  // on time
            {35, 1280, false, {3}, 720}, // within its slot
            {50, 1280, true, {}, 720},   // paused
            {720, 1280, true, {}, 870},  // due, but paused
            {725, 1280, false, {}, 870}, // resumed: slot 72 went by
            {870, 1280, false, {87}, 1000},
            {900, 0, false, {}, none},    // no beat period: asleep until woken
            {950, 1280, false, {}, 1000}, // woken with a period again
            // A stall: slot 100 went by, the slots of the last 100 ms fire.
            {1300, 1280, false, {121, 122, 123, 124, 125, 126, 127, 0, 1, 2}, 1310},
            {1315, 1280, false, {3}, 2000},
        };
        for (const auto& p : passes) {
            clock.set(1000 + p.atMs);
            app.paused = p.paused;
            kit.fired.clear();
            uint64_t next = player.runPass(p.beat);
            EXPECT_EQ(kit.fired, p.fired) << "at " << p.atMs;
            EXPECT_EQ(next, p.nextMs == none ? none : (1000 + p.nextMs) * 1000) << "at " << p.atMs;
        }
    }
    ofSetClock(nullptr);
}

// A pass that comes late for its planned hit, one slot every 10 ms: it fires the planned hit
// and every later one whose time passed less than 100 ms ago, each once and in order, and
// passes over the older ones (a stall), so no burst. A pass woken again at once fires no more.
TEST_F(DrumKitTest, LatePassFiresTheHitsOfItsLastHundredMilliseconds) {
    const struct {
        const char* name;
        std::vector<int> hitSlots;
        int planAtMs, passAtMs;
        std::vector<int> hits;
        int nextMs;
    } cases[] = {
        {"11 ms late", {1, 50}, 0, 21, {1}, 500},
        {"99 ms late, with the hits after it", {1, 3, 8, 50}, 0, 109, {1, 3, 8}, 500},
        {"100 ms late: that hit passed over", {1, 3, 8, 50}, 0, 110, {3, 8}, 500},
        {"across the end of the beat", {2, 125}, 1000, 1300, {125, 2}, 2530},
        {"after a stall of two beats", {1, 3, 72, 120}, 0, 2600, {1, 3}, 3280},
    };
    for (const auto& c : cases) {
        ofManualClock clock(1000);
        ofSetClock(&clock);
        {
            testApp app{nullptr};
            Envelope envelope;
            RecordingKit kit;
            std::vector<std::unique_ptr<Melody>> drummers;
            for (int slot : c.hitSlots) {
                drummers.push_back(drummer(float(slot), 1));
                kit.insert(drummers.back().get());
            }
            auto hitsFired = [&] {
                std::vector<int> hits;
                for (int slot : kit.fired)
                    if (std::count(c.hitSlots.begin(), c.hitSlots.end(), slot) > 0)
                        hits.push_back(slot);
                kit.fired.clear();
                return hits;
            };
            DrumPlayer player(&kit, &envelope, &app.appLock, &app, &app.beatPeriod, &app.paused);
            clock.set(1000 + c.planAtMs);
            player.runPass(1280);
            hitsFired();
            clock.set(1000 + c.passAtMs);
            uint64_t next = player.runPass(1280);
            EXPECT_EQ(hitsFired(), c.hits) << c.name;
            EXPECT_EQ(next, uint64_t(1000 + c.nextMs) * 1000) << c.name;
            EXPECT_EQ(player.runPass(1280), next) << c.name;
            EXPECT_EQ(hitsFired(), std::vector<int>{}) << c.name << ": fired again";
        }
        ofSetClock(nullptr);
    }
}

// The time each slot fires within a beat: the first millisecond whose phase falls in it. Below
// 128 ms a beat has slots that share a millisecond with the next, or none of their own.
TEST_F(DrumKitTest, SlotsStartAtTheFirstMillisecondOfTheirPhase) {
    const struct {
        int slot, period;
        long startMs;
    } cases[] = {
        {0, 1280, 0}, {16, 1280, 160}, {127, 1280, 1270}, {1, 1000, 8},    {125, 1000, 977},
        {4, 100, 4},  {5, 100, 4},     {16, 100, 13},     {127, 100, 100}, {3, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrumKit::slotStartMs(c.slot, c.period), c.startMs)
            << "slot " << c.slot << " of " << c.period;
}

// The next slot that holds a hit, round the cycle up to the slot itself.
TEST_F(DrumKitTest, NextHitLooksRoundTheCycle) {
    DrumKit kit;
    EXPECT_EQ(kit.nextHit(5), -1);
    auto a = drummer(10, 1), b = drummer(90, 1);
    kit.insert(a.get());
    kit.insert(b.get());
    const struct {
        int from, hit;
    } cases[] = {{0, 10}, {9, 10}, {10, 90}, {89, 90}, {90, 10}, {127, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(kit.nextHit(c.from), c.hit) << c.from;
    kit.remove(b.get());
    EXPECT_EQ(kit.nextHit(10), 10);
}

// The first hit at each position draws its accent; later hits keep it unless the draw from
// [0, 100) is above 90. The position goes round the hit count.
TEST_F(DrumKitTest, AccentsKeptPerPositionAndRedrawnOneInTen) {
    ofScriptedRandom script({0.5, 0.2, 0.5, 0.4, 0.5, 0.95, 0.6, 0.9, 0.99, 0.1});
    ofSetRandomSource(&script);
    DrumInfo d;
    d.hits = 2;
    const struct {
        int index;
        float accent;
    } hits[] = {
        {1, 1.0f}, // 50: a first draw of 0.2 * 5
        {0, 2.0f}, // 50: a first draw of 0.4 * 5
        {1, 1.0f}, // 50: kept
        {0, 3.0f}, // 95: drawn anew from 0.6
        {1, 1.0f}, // exactly 90: kept
        {0, 0.5f}, // 99: drawn anew from 0.1
    };
    for (const auto& h : hits) {
        EXPECT_FLOAT_EQ(d.getVolumeAdjustment(), h.accent) << h.index;
        EXPECT_EQ(d.accentIdx, h.index);
    }
    // Fewer hits than the position used last: back to the start.
    d.accentIdx = 40;
    d.hits = 3;
    d.getVolumeAdjustment();
    EXPECT_EQ(d.accentIdx, 0);
    // At most 64 positions.
    d.hits = 100;
    d.accentIdx = 63;
    d.getVolumeAdjustment();
    EXPECT_EQ(d.accentIdx, 0);
}

struct HitCase {
    const char* name;
    int instrument, dest, veloOffset, typeIndex, maxHit, hitCounter, types;
    std::vector<Scheduled> notes;
};

// One slot fired by the tick with envelope volume 127, offset 12.7 ms and a beat of 1000 ms;
// every accent is 3.5 (a draw of 50, then 0.7 * 5). The melody's centre is at slot 1 and
// at a quarter of the picture's height.
TEST_F(DrumKitTest, HitsBecomeScheduledNotes) {
    const HitCase cases[] = {
        {"no instrument: drum type on channel 10 of port 0",
         -1,
         Melody::DEST_MIDI,
         -20,
         1,
         0,
         0,
         4,
         {{10, 12, 900, 38, 82}}}, // level 127 - 20 - 3.5 = 103.5
        {"drum channel of port 2",
         0x20A,
         Melody::DEST_MIDI,
         0,
         6,
         0,
         0,
         4,
         {{0x20A, 12, 900, 49, 98}}},
        {"pitched channel: the centre's height",
         0x203,
         Melody::DEST_MIDI,
         0,
         0,
         0,
         0,
         4,
         {{0x203, 12, 900, 95, 98}}}, // 127 - 127 * 25 / 100
        {"MIDI+OSC: a scheduled note",
         -1,
         Melody::DEST_MIDI_OSC,
         0,
         0,
         0,
         0,
         4,
         {{10, 12, 900, 35, 98}}},
        {"type index from below", -1, Melody::DEST_MIDI, 0, -1, 0, 0, 4, {{10, 12, 900, 52, 98}}},
        {"level kept within 127", -1, Melody::DEST_MIDI, 127, 0, 0, 0, 4, {{10, 12, 900, 35, 101}}},
        {"level kept above 0", -1, Melody::DEST_MIDI, -127, 0, 0, 0, 4, {{10, 12, 900, 35, 0}}},
        {"sounding hit of a run", -1, Melody::DEST_MIDI, 0, 0, 2, 1, 4, {{10, 12, 900, 35, 98}}},
        {"silent hit of a run", -1, Melody::DEST_MIDI, 0, 0, 2, 2, 4, {}},
        {"no drum types: no hit", -1, Melody::DEST_MIDI, 0, 0, 0, 0, 0, {}},
    };
    SchedulerCapture capture;
    for (const HitCase& c : cases) {
        capture.clear();
        // The accent's two draws, then the one of the quality rule.
        ofScriptedRandom script({0.5, 0.7, 0.5});
        ofSetRandomSource(&script);
        setTypes(std::vector<int>(defaultKit.begin(), defaultKit.begin() + c.types));
        DrumKit kit;
        auto m = drummer(1.5f, 1);
        m->center.y = 25;
        m->instrument = c.instrument;
        m->dest = c.dest;
        m->veloOffset = c.veloOffset;
        m->drumState->typeIndex = c.typeIndex;
        m->drumState->maxHit = c.maxHit;
        m->drumState->hitCounter = c.hitCounter;
        kit.insert(m.get());
        kit.tick(1.5f / 128, 127, 12.7f, 1000);
        std::vector<Scheduled> notes;
        for (NotePlayer* p : capture.notes())
            notes.push_back({p->channel, p->delay, p->duration, p->note, p->velocity});
        EXPECT_EQ(notes, c.notes) << c.name;
        EXPECT_EQ(m->drumState->hit, !c.notes.empty()) << c.name;
        if (!notes.empty()) {
            EXPECT_FLOAT_EQ(capture.notes()[0]->pos.x, 1.5f / 128) << c.name;
            EXPECT_FLOAT_EQ(capture.notes()[0]->pos.y, 0.25f) << c.name;
        }
    }
}

// Only a melody whose destination is OSC alone sends "/te/drum"; the others hand a note to
// the scheduler. A message sent after each case marks its end.
TEST_F(DrumKitTest, HitsOnOscSendTheDrumMessage) {
    OscLoopback osc;
    SchedulerCapture capture;
    const struct {
        int dest;
        bool message;
        size_t notes;
    } cases[] = {{Melody::DEST_OSC, true, 0},
                 {Melody::DEST_MIDI_OSC, false, 1},
                 {Melody::DEST_MIDI, false, 1}};
    for (const auto& c : cases) {
        capture.clear();
        ofScriptedRandom script({0.5, 0.7});
        ofSetRandomSource(&script);
        DrumKit kit;
        auto m = drummer(30, 1, 9);
        m->center.y = 40;
        m->dest = c.dest;
        m->osc = &osc.sender;
        m->veloOffset = -20;
        m->drumState->typeIndex = 2;
        kit.insert(m.get());
        kit.tick(30.5f / 128, 127, 0, 1000);
        ofxOscMessage end;
        end.setAddress("/end");
        end.addIntArg(0);
        osc.sender.sendMessage(end);
        std::vector<ReceivedOsc> got = osc.receiver.receiveUntil("/end");
        ASSERT_FALSE(got.empty()) << c.dest;
        got.pop_back();
        EXPECT_EQ(capture.notes().size(), c.notes) << c.dest;
        ASSERT_EQ(got.size(), c.message ? 1u : 0u) << c.dest;
        if (c.message) {
            EXPECT_EQ(got[0].address, "/te/drum");
            EXPECT_EQ(got[0].types, ",fffiii");
            EXPECT_EQ(got[0].numbers, (std::vector<double>{30, 40, 103.5, 9, 49, 0}));
        }
        EXPECT_TRUE(m->drumState->hit) << c.dest;
    }
}

// The drum player fires the cycle every millisecond on the system clock while another thread
// changes the melodies' drum parts without appLock, as the key commands of the main thread may:
// the kit's mutex keeps each change whole, so every melody ends up listed once per hit, or not
// at all when the last change that lists or unlists it took it out. Each melody goes through
// every change in turn, one lap shifted against the next.
TEST(DrumKitLive, ChangesWhileThePlayerFires) {
    setTypes(defaultKit);
    testApp app{nullptr};
    app.beatPeriod = DrumKit::numSlots;
    app.paused = false;
    Envelope envelope;
    DrumKit kit;
    OscSender noHosts;
    std::vector<std::unique_ptr<Melody>> melodies;
    for (int i = 0; i < 6; ++i) {
        melodies.push_back(drummer(20.0f * i, 1 + i, i));
        melodies.back()->dest = Melody::DEST_OSC;
        melodies.back()->osc = &noHosts;
        kit.insert(melodies.back().get());
    }
    std::vector<bool> listed(melodies.size(), true);
    CaptureStdout();
    {
        DrumPlayer player(&kit, &envelope, &app.appLock, &app, &app.beatPeriod, &app.paused);
        player.startThread(false, false);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
            size_t i = round % melodies.size();
            Melody* m = melodies[i].get();
            switch ((round + round / melodies.size()) % 6) {
            case 0:
                kit.incMelody(m);
                listed[i] = true;
                break;
            case 1:
                kit.decMelody(m);
                // Listed again unless it has no hits left.
                listed[i] = listed[i] || m->drumState->hits > 0;
                break;
            case 2:
                kit.changeDrum(m);
                break;
            case 3:
                kit.plusDrum(m);
                break;
            case 4:
                kit.remove(m);
                listed[i] = false;
                break;
            default:
                kit.assignDrum(m);
                listed[i] = m->drumState->hits != 0;
            }
            std::this_thread::yield();
        }
    }
    GetCapturedStdout();
    bool anyHit = false;
    for (size_t i = 0; i < melodies.size(); ++i) {
        const Melody* m = melodies[i].get();
        size_t expected = listed[i] ? size_t(m->drumState->hits) : 0;
        EXPECT_EQ(slotsOf(kit, m).size(), expected) << m->id;
        anyHit = anyHit || m->drumState->hit;
    }
    EXPECT_TRUE(anyHit);
}
} // namespace
