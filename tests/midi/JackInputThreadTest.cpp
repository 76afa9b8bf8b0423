#include "app/MidiInputThread.h"
#include "platform/ofxMidiIn.h"
#include "support/JackTestSender.h"
#include "support/NoteFlood.h"
#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

// The MIDI input thread fed by the program's JACK ports: a flood that outruns the dispatch
// meets the queue's bound, not the ports' rings, and the dispatch never runs realtime.
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

int indexOf(const std::vector<std::string>& names, const std::string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// A port that a JACK test client sends into, handed to an input thread as the program does.
struct FedInput {
    explicit FedInput(const std::string& name) : keys(name), in(name + "-in") {
        opened = in.openPort(indexOf(in.getPortList(), keys.name()));
        in.addListener(&input);
    }
    ~FedInput() {
        in.removeListener(&input);
        input.stop();
    }

    JackTestSender keys;
    ofxMidiIn in;
    MidiInputThread input;
    bool opened = false;
};

// A player floods the input (60 rounds of 200 note-ons and their note-offs, about 20,000
// messages a second) while the dispatch costs 100 us a message and is held up for the whole
// flood: far more comes than the dispatch takes, so messages are dropped, but never a note-off
// that ends a note. The ports' rings hold only a few cycles' worth: it is the queue's bound
// that has to choose what goes.
TEST(JackInputThread, FloodBehindAHeldDispatchLeavesNoNoteSounding) {
    FedInput fed("flood");
    ASSERT_TRUE(fed.opened);
    SlowNoteListener target(100us);
    CaptureStdout();
    fed.input.start(&target);
    fed.keys.send({0xB0, SlowNoteListener::holdControl, 127});
    bool held = target.waitUntilHeld(10000ms);
    int sent = sendNoteFlood(fed.keys, 60, 20000);
    // The flood's last cycles have run.
    std::this_thread::sleep_for(100ms);
    target.release();
    fed.keys.send({0x80, floodMarkerPitch, 0});
    bool through = target.waitForMarker(30000ms);
    fed.input.stop();
    std::string said = GetCapturedStdout();
    ASSERT_TRUE(held);
    ASSERT_TRUE(through) << said;
    EXPECT_EQ(target.sounding(), std::vector<int>{}) << said;
    EXPECT_GT(target.noteOns(), 0);
    EXPECT_LT(target.noteOns(), sent / 2) << "the flood did not fill the queue";
}

// Records the scheduling of the thread that hands each message on.
struct SchedulingListener : ofxMidiListener {
    std::mutex mutex;
    std::vector<ThreadScheduling> dispatches;
    void newMidiMessage(ofxMidiMessage&) override {
        ThreadScheduling scheduling = ThreadScheduling::of(gettid());
        std::lock_guard<std::mutex> guard(mutex);
        dispatches.push_back(scheduling);
    }
    size_t heard() {
        std::lock_guard<std::mutex> guard(mutex);
        return dispatches.size();
    }
};

// With a realtime JACK client, the thread that drains the ports' rings runs realtime just
// below the cycle, and the dispatch (which takes the application's lock, prints and writes
// files) on an ordinary thread; without one, both are ordinary.
TEST(JackInputThread, DispatchRunsOrdinaryWhileTheDrainRunsRealtime) {
    FedInput fed("keys");
    ASSERT_TRUE(fed.opened);
    SchedulingListener target;
    fed.input.start(&target);
    for (int i = 0; i < 3; ++i)
        fed.keys.send({0x90, static_cast<unsigned char>(60 + i), 100});
    for (auto until = Clock::now() + 3s; target.heard() < 3 && Clock::now() < until;)
        std::this_thread::sleep_for(5ms);
    ThreadScheduling drain = ThreadScheduling::ofNamed(getpid(), "MidiDrain");
    fed.input.stop();
    int cycle = ThreadScheduling::jackCyclePriority();
    ASSERT_EQ(target.heard(), 3u);
    for (const ThreadScheduling& dispatch : target.dispatches)
        EXPECT_EQ(dispatch.policy, SCHED_OTHER);
    if (cycle > 0) {
        EXPECT_EQ(drain.policy, SCHED_FIFO);
        EXPECT_EQ(drain.priority, std::max(1, cycle - 1));
    } else {
        EXPECT_EQ(drain.policy, SCHED_OTHER);
    }
}
} // namespace
