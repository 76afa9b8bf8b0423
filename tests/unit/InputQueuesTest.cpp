#include "app/CommandQueue.h"
#include "app/MidiInputThread.h"
#include "app/MidiQueueBound.h"
#include "platform/DropReport.h"
#include "platform/ofClock.h"
#include "support/HeadlessApp.h"
#include "support/MidiMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The queues of MIDI input (the input thread's, and the command queue while a picture loads):
// bounded, and full, they drop note-ons and controllers but never leave a note hanging, and say
// so at most once a second.
namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The pitches still sounding after the note messages in order (a note-on of velocity 0 is a
// note-off).
std::vector<int> sounding(const std::vector<ofxMidiMessage>& messages) {
    std::map<int, bool> on;
    for (const ofxMidiMessage& m : messages)
        if (m.status == MIDI_NOTE_ON || m.status == MIDI_NOTE_OFF)
            on[m.pitch] = m.status == MIDI_NOTE_ON && m.velocity > 0;
    std::vector<int> held;
    for (const auto& [pitch, isOn] : on)
        if (isOn)
            held.push_back(pitch);
    return held;
}

int count(const std::vector<ofxMidiMessage>& messages, MidiStatus status) {
    int n = 0;
    for (const ofxMidiMessage& m : messages)
        n += m.status == status && (status != MIDI_NOTE_ON || m.velocity > 0);
    return n;
}

// A player's input, faster than anything handles it: notes on pitches from..from+59 and
// controllers at random, each note released in the end.
std::vector<ofxMidiMessage> flood(unsigned seed, int from, int messages) {
    std::mt19937 random(seed);
    std::vector<ofxMidiMessage> all;
    for (int i = 0; i < messages; ++i) {
        int pitch = from + static_cast<int>(random() % 60);
        switch (random() % 5) {
        case 0:
        case 1:
            all.push_back(midiMessage(MIDI_NOTE_ON, 1, pitch, 1 + random() % 127, 0));
            break;
        case 2:
            all.push_back(midiMessage(MIDI_NOTE_OFF, 2, pitch, 64, 0));
            break;
        case 3:
            all.push_back(midiMessage(MIDI_NOTE_ON, 1, pitch, 0, 1));
            break;
        default:
            all.push_back(midiMessage(MIDI_CONTROL_CHANGE, 1, 20, random() % 128, 0));
        }
    }
    for (int pitch = from; pitch < from + 60; ++pitch)
        all.push_back(midiMessage(MIDI_NOTE_OFF, 1, pitch, 0, 0));
    return all;
}

// Two input ports flooding at once, each from its own thread; progress, if given, counts the
// messages sent so far.
int floodFromTwoPorts(ofxMidiListener& queue, unsigned seed, int messages,
                      std::atomic<int>* progress = nullptr) {
    int sent = 0;
    std::vector<std::thread> ports;
    for (int port = 0; port < 2; ++port) {
        std::vector<ofxMidiMessage> all = flood(seed + port, port * 60, messages);
        sent += static_cast<int>(all.size());
        ports.emplace_back([&queue, all, progress]() mutable {
            for (ofxMidiMessage& m : all) {
                queue.newMidiMessage(m);
                if (progress)
                    ++*progress;
            }
        });
    }
    for (std::thread& port : ports)
        port.join();
    return sent;
}

// Sent after a flood: the first note-off of a pitch the flood never plays always gets in, so
// once it has arrived everything queued before it has.
ofxMidiMessage lastOne(int pitch = 127) {
    return midiMessage(MIDI_NOTE_OFF, 1, pitch, 0, 0);
}

// What the input thread hands on. Controller 1 holds the thread until released, as a slow
// dispatch would; the rest may be handled slowly.
class Target : public ofxMidiListener {
public:
    void newMidiMessage(ofxMidiMessage& m) override {
        std::unique_lock<std::mutex> lock(mutex);
        got.push_back(m);
        changed.notify_all();
        if (m.status == MIDI_CONTROL_CHANGE && m.control == 1) {
            holding = true;
            changed.wait(lock, [this] { return !holding; });
        }
        if (slow)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    // Waits until the thread is held; false after a minute.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [this] { return holding; });
    }
    // Waits until the thread has handed on m last; false after a minute.
    bool waitFor(const ofxMidiMessage& m) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [&] {
            return !got.empty() && got.back().status == m.status &&
                   got.back().control == m.control && got.back().pitch == m.pitch;
        });
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex);
        holding = false;
        changed.notify_all();
    }
    // What was handed on since the last call.
    std::vector<ofxMidiMessage> take() {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<ofxMidiMessage> taken;
        taken.swap(got);
        return taken;
    }

    std::atomic<bool> slow{false};

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ofxMidiMessage> got;
    bool holding = false;
};

// Program time stands still unless the test moves it.
class InputQueues : public testing::Test {
protected:
    void SetUp() override { ofSetClock(&clock); }
    void TearDown() override { ofSetClock(nullptr); }

    ofManualClock clock{50000};
};

TEST_F(InputQueues, BoundTakesNoteOffsThatMayEndANote) {
    const size_t capacity = 2;
    const struct {
        int status, channel, pitch, velocity;
        bool taken;
    } rows[] = {
        {MIDI_NOTE_ON, 1, 60, 100, true},      {MIDI_CONTROL_CHANGE, 1, 0, 5, true},
        {MIDI_NOTE_ON, 1, 61, 100, false},     // full
        {MIDI_CONTROL_CHANGE, 1, 0, 5, false}, // full
        {MIDI_PROGRAM_CHANGE, 1, 0, 5, false}, // full
        {MIDI_NOTE_OFF, 1, 60, 0, true},       // ends 60
        {MIDI_NOTE_OFF, 1, 60, 64, false},     // 60 is ended already
        {MIDI_NOTE_ON, 1, 60, 0, false},       // the same
        {MIDI_NOTE_OFF, 2, 60, 0, true},       // may end 60 of channel 2, from before
        {MIDI_NOTE_OFF, 2, 60, 0, false},      // ended already
        {MIDI_NOTE_OFF, 16, 60, 0, true},      // the last channel
        {MIDI_NOTE_OFF, 1, 61, 0, true},       // its note-on was dropped: harmless
        {MIDI_NOTE_ON, 1, 62, 0, true},        // may end a note from before
        {MIDI_NOTE_OFF, 1, 200, 0, false},     // no note at all
        {MIDI_NOTE_OFF, 0, 63, 0, false},      // no channel
        {MIDI_NOTE_OFF, 17, 63, 0, false},     // no channel
        {MIDI_NOTE_OFF, 1, 62, 0, false},
    };
    MidiQueueBound bound(capacity);
    size_t size = 0;
    for (const auto& row : rows) {
        MidiQueueBound::Kind kind =
            MidiQueueBound::kindOf(row.status, row.channel, row.pitch, row.velocity);
        bool taken = bound.admit(size, kind, row.channel, row.pitch);
        EXPECT_EQ(taken, row.taken) << "at " << size << ": " << row.status << " ch " << row.channel
                                    << " " << row.pitch << " " << row.velocity;
        size += taken;
    }
}

// Notes on several channels, some of one pitch: a note-on below the capacity lets the next
// note-off of its channel and pitch in again, however full the queue, and only that one.
TEST_F(InputQueues, BoundTellsNotesApartByChannelAndPitch) {
    const size_t capacity = 4;
    const struct {
        const char* name;
        MidiQueueBound::Kind kind;
        int channel, pitch;
        size_t size;
        bool taken;
    } rows[] = {
        {"on 1/60", MidiQueueBound::noteOn, 1, 60, 0, true},
        {"on 3/60", MidiQueueBound::noteOn, 3, 60, 1, true},
        {"on 3/61", MidiQueueBound::noteOn, 3, 61, 2, true},
        {"off 3/60 when full", MidiQueueBound::noteOff, 3, 60, 5, true},
        {"off 1/60 when full: another channel's note", MidiQueueBound::noteOff, 1, 60, 6, true},
        {"off 1/60 again", MidiQueueBound::noteOff, 1, 60, 7, false},
        {"off 3/60 again", MidiQueueBound::noteOff, 3, 60, 7, false},
        {"off 3/61 when full", MidiQueueBound::noteOff, 3, 61, 7, true},
        {"on 16/127 when full", MidiQueueBound::noteOn, 16, 127, 8, false},
        {"off 16/127: its note-on was dropped, harmless", MidiQueueBound::noteOff, 16, 127, 8,
         true},
        {"on 3/60 below capacity", MidiQueueBound::noteOn, 3, 60, 0, true},
        {"off 1/60 still ended", MidiQueueBound::noteOff, 1, 60, 9, false},
        {"off 3/60 again when full", MidiQueueBound::noteOff, 3, 60, 9, true},
        {"other when full", MidiQueueBound::other, 0, 0, 9, false},
        {"other below capacity", MidiQueueBound::other, 0, 0, 3, true},
    };
    MidiQueueBound bound(capacity);
    for (const auto& row : rows)
        EXPECT_EQ(bound.admit(row.size, row.kind, row.channel, row.pitch), row.taken) << row.name;
    bound.reset();
    EXPECT_TRUE(bound.admit(capacity, MidiQueueBound::noteOff, 1, 60)) << "forgotten";
}

TEST_F(InputQueues, DropsAreReportedAtMostOnceASecond) {
    const struct {
        int advanceMs, drops;
        int64_t dueMs;
        const char* line;
    } rows[] = {
        {0, 0, -1, ""},       {0, 3, 0, "full: 3"}, {0, 2, 1000, ""},
        {999, 0, 1, ""},      {1, 0, 0, "full: 2"}, {5000, 0, -1, ""},
        {0, 1, 0, "full: 1"}, {400, 7, 600, ""},    {600, 1, 0, "full: 8"},
    };
    DropReport report("full: ");
    for (const auto& row : rows) {
        clock.advance(row.advanceMs);
        for (int i = 0; i < row.drops; ++i)
            report.count();
        EXPECT_EQ(report.dueInMs(), row.dueMs) << ofGetElapsedTimeMillis();
        EXPECT_EQ(report.take(), row.line) << ofGetElapsedTimeMillis();
    }
    // Drops counted several at once, the number inside the wording.
    DropReport worded("lost ", " things");
    worded.count(40);
    worded.count(2);
    EXPECT_EQ(worded.take(), "lost 42 things");
}

// The input thread held by a slow dispatch while two ports flood it: the queue keeps to its
// bound, every note still ends, and the drops are counted on one line a second at most.
TEST_F(InputQueues, InputThreadFloodedWhileHeld) {
    const size_t limit = MidiInputThread::capacity + MidiQueueBound::notes;
    Target target;
    MidiInputThread input;
    CaptureStdout();
    input.start(&target);
    std::vector<int> sent;
    std::vector<std::vector<ofxMidiMessage>> got;
    bool handedOn = true;
    for (int round = 0; round < 2 && handedOn; ++round) {
        ofxMidiMessage hold = midiMessage(MIDI_CONTROL_CHANGE, 1, 1, 127, 0);
        input.newMidiMessage(hold);
        handedOn = target.waitUntilHeld();
        target.take();
        sent.push_back(floodFromTwoPorts(input, 7 + round, 3 * MidiInputThread::capacity) + 1);
        ofxMidiMessage last = lastOne(127 - round);
        input.newMidiMessage(last);
        target.release();
        handedOn = handedOn && target.waitFor(last);
        got.push_back(target.take());
    }
    // The second round's drops wait for the second after the first line; a message wakes the
    // thread to say them.
    clock.advance(DropReport::everyMs);
    ofxMidiMessage wake = midiMessage(MIDI_CONTROL_CHANGE, 1, 2, 0, 0);
    input.newMidiMessage(wake);
    handedOn = handedOn && target.waitFor(wake);
    target.release();
    input.stop();
    std::string said = GetCapturedStdout();
    ASSERT_TRUE(handedOn) << said;
    std::string expected;
    for (size_t round = 0; round < got.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_GE(got[round].size(), MidiInputThread::capacity);
        EXPECT_LE(got[round].size(), limit);
        EXPECT_LE(count(got[round], MIDI_NOTE_ON), static_cast<int>(MidiInputThread::capacity));
        EXPECT_GT(count(got[round], MIDI_NOTE_OFF), 0);
        EXPECT_EQ(sounding(got[round]), std::vector<int>{});
        expected += "MIDI input queue full, messages dropped: " +
                    std::to_string(sent[round] - static_cast<int>(got[round].size())) + "\n";
    }
    EXPECT_EQ(said, expected);
}

// The dropped count of each line said; -1 for a line that is no drop report.
std::vector<int> droppedCounts(const std::string& said) {
    const std::string start = "MIDI input queue full, messages dropped: ";
    std::istringstream text(said);
    std::vector<int> counts;
    for (std::string line; std::getline(text, line);)
        counts.push_back(
            line.compare(0, start.size(), start) == 0 ? std::stoi(line.substr(start.size())) : -1);
    return counts;
}

// Ports flood the input thread while it hands the messages on slowly as they come. It is held
// until more have come than the queue takes, so drops are certain; the rest of the flood meets
// the running thread (whether that drops more depends on timing, so only the count is checked:
// this is a race check under ThreadSanitizer). Every drop is counted and said, and no note is
// left hanging whichever messages were dropped.
TEST_F(InputQueues, InputThreadFloodedWhileRunning) {
    const int beyondBound = static_cast<int>(MidiInputThread::capacity + MidiQueueBound::notes);
    Target target;
    target.slow = true;
    MidiInputThread input;
    CaptureStdout();
    input.start(&target);
    ofxMidiMessage hold = midiMessage(MIDI_CONTROL_CHANGE, 1, 1, 127, 0);
    input.newMidiMessage(hold);
    bool handedOn = target.waitUntilHeld();
    std::atomic<int> progress{0};
    int flooded = 0;
    std::thread ports(
        [&] { flooded = floodFromTwoPorts(input, 21, 2 * MidiInputThread::capacity, &progress); });
    while (progress <= beyondBound)
        std::this_thread::yield();
    target.release();
    ports.join();
    ofxMidiMessage last = lastOne();
    input.newMidiMessage(last);
    handedOn = handedOn && target.waitFor(last);
    // Drops after the first line wait a second to be said; a message wakes the thread to say them.
    clock.advance(DropReport::everyMs);
    ofxMidiMessage wake = midiMessage(MIDI_CONTROL_CHANGE, 1, 2, 0, 0);
    input.newMidiMessage(wake);
    handedOn = handedOn && target.waitFor(wake);
    input.stop();
    std::string said = GetCapturedStdout();
    ASSERT_TRUE(handedOn) << said;
    std::vector<ofxMidiMessage> got = target.take();
    const int sent = 1 + flooded + 2;
    std::vector<int> counts = droppedCounts(said);
    EXPECT_GE(counts.size(), 1u) << said;
    EXPECT_LE(counts.size(), 2u) << said;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), sent - static_cast<int>(got.size()))
        << said;
    EXPECT_EQ(sounding(got), std::vector<int>{});
    EXPECT_GT(count(got, MIDI_NOTE_ON), 0);
}

// The commands that MIDI input becomes while a picture loads.
class LoadingQueue : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        clock = std::make_unique<ofManualClock>(ofGetElapsedTimeMillis());
        ofSetClock(clock.get());
    }
    void TearDown() override {
        ofSetClock(nullptr);
        HeadlessApp::TearDown();
    }

    // The queued commands as the messages they stand for.
    std::vector<ofxMidiMessage> queued() {
        std::vector<ofxMidiMessage> all;
        std::string command;
        while (app->commandQueue.pop(command)) {
            std::istringstream fields(command);
            char letter = 0;
            int channel = 0, status = 0, pitch = 0, velocity = 0;
            fields >> letter >> channel >> status >> pitch >> velocity;
            all.push_back(
                midiMessage(letter == 'N' ? static_cast<MidiStatus>(status) : MIDI_CONTROL_CHANGE,
                            channel, pitch, velocity, -1));
        }
        return all;
    }

    std::unique_ptr<ofManualClock> clock;
};

TEST_F(LoadingQueue, FloodWhileLoadingKeepsTheBoundAndEndsEveryNote) {
    const size_t limit = CommandQueue::capacity + MidiQueueBound::notes;
    std::vector<int> dropped;
    std::vector<std::string> said;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        app->loading = true;
        CaptureStdout();
        int sent = floodFromTwoPorts(*app, 3 + round, 3 * CommandQueue::capacity);
        GetCapturedStdout();
        app->loading = false;
        std::vector<ofxMidiMessage> got = queued();
        EXPECT_GE(got.size(), CommandQueue::capacity);
        EXPECT_LE(got.size(), limit);
        EXPECT_EQ(sounding(got), std::vector<int>{});
        dropped.push_back(sent - static_cast<int>(got.size()));
        if (round == 2)
            clock->advance(DropReport::everyMs);
        CaptureStdout();
        app->update();
        said.push_back(GetCapturedStdout());
    }
    // The frame update says how many were dropped, at most once a second: the second round's
    // drops wait for the third's.
    const std::string lead = "command queue full, commands dropped: ";
    EXPECT_EQ(said,
              (std::vector<std::string>{lead + std::to_string(dropped[0]) + "\n", "",
                                        lead + std::to_string(dropped[1] + dropped[2]) + "\n"}));
}

// Commands added together (a mapped controller's list) go in whole or, when they do not fit,
// only with their note-offs.
TEST_F(InputQueues, ListsThatDoNotFitKeepOnlyTheirNoteOffs) {
    CommandQueue queue;
    for (size_t i = 0; i + 2 < CommandQueue::capacity; ++i)
        queue.push("K 49");
    queue.push(std::vector<std::string>{"K 50", "M 7 1"});
    queue.push(std::vector<std::string>{"K 51", " N 1 128 60 0", "N 1 144 61 0", "N 1 144 62 9",
                                        "N 1 128 60 0"});
    queue.push("N 1 144 63 0");
    std::vector<std::string> tail;
    std::string command;
    while (queue.pop(command))
        if (command != "K 49")
            tail.push_back(command);
    EXPECT_EQ(tail, (std::vector<std::string>{"K 50", "M 7 1", " N 1 128 60 0", "N 1 144 61 0",
                                              "N 1 144 63 0"}));
    CaptureStdout();
    queue.reportDrops();
    EXPECT_EQ(GetCapturedStdout(), "command queue full, commands dropped: 3\n");
}

// Notes of one pitch on two channels, ended while the queue is full: each channel's note-off
// goes in, the second of a channel does not.
TEST_F(InputQueues, FullCommandQueueTakesTheNoteOffOfEachChannel) {
    CommandQueue queue;
    queue.push("N 1 144 60 100");
    queue.push("N 2 144 60 100");
    for (size_t i = 2; i < CommandQueue::capacity; ++i)
        queue.push("K 49");
    for (const char* command : {"N 1 128 60 0", "N 2 144 60 0", "N 2 128 60 0", "N 1 144 60 9"})
        queue.push(command);
    std::vector<std::string> notes;
    std::string command;
    while (queue.pop(command))
        if (command[0] == 'N')
            notes.push_back(command);
    EXPECT_EQ(notes, (std::vector<std::string>{"N 1 144 60 100", "N 2 144 60 100", "N 1 128 60 0",
                                               "N 2 144 60 0"}));
}

TEST_F(InputQueues, NoteHeldSinceTheLastLoadEndsWhenTheNextLoadIsFlooded) {
    // Pitch 60 played and ended through the queue during one load, then pressed again live
    // between loads: its release, arriving while the next load's queue is full, still goes in.
    CommandQueue queue;
    queue.push("N 1 144 60 100");
    queue.push("N 1 128 60 0");
    std::string command;
    while (queue.pop(command)) {
    }
    for (size_t i = 0; i < CommandQueue::capacity; ++i)
        queue.push("K 49");
    queue.push("N 1 128 60 0");
    std::string last;
    while (queue.pop(command))
        last = command;
    EXPECT_EQ(last, "N 1 128 60 0");
}
} // namespace
