#include "platform/ofxMidiIn.h"
#include "platform/ofxMidiJack.h"
#include "platform/ofxMidiJackPort.h"
#include "platform/ofxMidiOut.h"
#include "support/ChildProcess.h"
#include "support/HeardNotes.h"
#include "support/JackPortChurner.h"
#include "support/JackServerProgram.h"
#include "support/JackTestPort.h"
#include "support/JackTestSender.h"
#include "support/MonitoredJackServer.h"
#include "support/TempFolder.h"
#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

// The program's JACK MIDI ports: closed under floods while the process cycle runs, connected
// by name while another client's ports come and go, and a server that goes away under a
// playing program.
namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int indexOf(const std::vector<std::string>& names, const std::string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Whether message reaches port within the timeout; every message before it is added to seen.
bool arrives(JackTestPort& port, const MidiBytes& message, std::vector<MidiBytes>& seen,
             std::chrono::milliseconds timeout = 3000ms) {
    for (auto until = Clock::now() + timeout; Clock::now() < until;) {
        for (const MidiBytes& m : port.received()) {
            if (m == message)
                return true;
            seen.push_back(m);
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    for (auto until = Clock::now() + timeout; Clock::now() < until;) {
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

// Running, and not a zombie that has not been waited for.
bool isRunning(int pid) {
    std::string stat = readTextFile("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

struct CountingListener : ofxMidiListener {
    std::atomic<int> count{0};
    void newMidiMessage(ofxMidiMessage&) override { ++count; }
};

// A thread that took the deliveries and empties the rings as the cycles wake it, until the
// test ends.
class DeliveryTaker {
public:
    DeliveryTaker() {
        took = ofxMidiIn::takeDeliveries();
        thread = std::thread([this] {
            while (running) {
                ofxMidiIn::deliverTaken();
                ofxMidiIn::inputArrived().waitUntil(Clock::now() + 100ms);
            }
        });
    }
    ~DeliveryTaker() {
        running = false;
        ofxMidiIn::inputArrived().raise();
        thread.join();
        ofxMidiIn::releaseDeliveries();
    }

    bool took = false;

private:
    std::atomic<bool> running{true};
    std::thread thread;
};

// Input and output ports opened and closed again and again while a test client floods the
// input and a sender thread floods the output (its queue overflows), the inputs' messages
// handed out by the client's delivery thread or by a thread that took the deliveries (which
// takes no lock of the client, so a closing input must wait for its pass). Each input delivers
// before it closes, no delivery reaches a listener after its port closed (under
// AddressSanitizer a late one would touch freed memory), every message that arrives is whole,
// and the last message sent before an output closes still leaves.
class PortsClose : public testing::TestWithParam<bool> {};

TEST_P(PortsClose, UnderFloodsAndTheirLastMessageLeaves) {
    std::unique_ptr<DeliveryTaker> taker;
    if (GetParam()) {
        taker = std::make_unique<DeliveryTaker>();
        ASSERT_TRUE(taker->took);
    }
    JackTestPort heard("heard");
    JackTestSender keys("keys");
    std::atomic<bool> running{true};
    std::thread inputFlood([&] {
        while (running) {
            keys.send({0x90, 1, 1});
            std::this_thread::sleep_for(100us);
        }
    });
    std::mutex portMutex;
    std::unique_ptr<ofxMidiOut> out;
    std::atomic<bool> outputFlood{false};
    std::thread outputSender([&] {
        while (running) {
            {
                std::lock_guard<std::mutex> guard(portMutex);
                for (int i = 0; i < 50 && out && outputFlood; ++i)
                    out->sendNoteOn(1, 2, 2);
            }
            std::this_thread::yield();
        }
    });

    const int rounds = 25;
    int inputsHeard = 0, lastLost = 0;
    std::vector<MidiBytes> seen;
    for (int round = 0; round < rounds; ++round) {
        auto listener = std::make_unique<CountingListener>();
        auto in = std::make_unique<ofxMidiIn>("flooded");
        ASSERT_TRUE(in->openPort(indexOf(in->getPortList(), keys.name())));
        in->addListener(listener.get());
        {
            std::lock_guard<std::mutex> guard(portMutex);
            out = std::make_unique<ofxMidiOut>("flooding");
            ASSERT_TRUE(out->openPort(indexOf(out->getPortList(), heard.name())));
            outputFlood = true;
        }
        inputsHeard += waitFor([&] { return listener->count > 0; }, 2000ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * round % 40));
        in.reset();
        listener.reset();
        outputFlood = false;
        // The flood's backlog leaves, so the last message finds room in the queue.
        std::this_thread::sleep_for(150ms);
        MidiBytes last = {0x80, static_cast<unsigned char>(round), 0};
        {
            std::lock_guard<std::mutex> guard(portMutex);
            out->sendNoteOff(1, round, 0);
            out.reset();
        }
        lastLost += !arrives(heard, last, seen);
    }
    running = false;
    inputFlood.join();
    outputSender.join();
    EXPECT_EQ(inputsHeard, rounds);
    EXPECT_EQ(lastLost, 0) << "messages sent just before their port closed were lost";
    EXPECT_GT(seen.size(), 0u);
    for (const MidiBytes& m : seen)
        ASSERT_EQ(m, (MidiBytes{0x90, 2, 2}));
}

// Holds open the first process cycle that takes the port connected to `other`, from when it
// took the port until the hold ends: through the probe of the program's JACK client, which
// calls a plain function. Made before the client, so it outlives it.
class CycleHold {
public:
    void begin(const std::string& other) {
        connectedTo = other;
        taken = false;
        released = false;
        holding = false;
        current = this;
        ofxMidiJack::probeCycles(probe);
    }
    bool isHolding() const { return holding; }
    // Lets the cycle go on and waits until it has.
    void end() {
        ofxMidiJack::probeCycles(nullptr);
        released = true;
        while (holding)
            std::this_thread::sleep_for(1ms);
    }

private:
    static void probe(const ofxMidiJackPort* port) {
        CycleHold* hold = current;
        if (port->other != hold->connectedTo || hold->taken.exchange(true))
            return;
        hold->holding = true;
        while (!hold->released)
            std::this_thread::sleep_for(1ms);
        hold->holding = false;
    }

    static inline std::atomic<CycleHold*> current{nullptr};
    std::string connectedTo;
    std::atomic<bool> taken{false}, released{false}, holding{false};
};
CycleHold cycleHold;

// Ends the hold however the test ends, so that no cycle stays held.
struct HoldEnd {
    ~HoldEnd() { cycleHold.end(); }
};

// A port closes while a process cycle that took it is held open: the close waits for that
// cycle to end before it frees the port. Freed at once, the port would be gone while the
// cycle still uses it (under AddressSanitizer a use after free once the cycle goes on).
TEST(JackBackEnd, AClosingPortOutlivesTheCycleThatTookIt) {
    JackTestPort heard("heard");
    JackTestSender keys("keys");
    for (bool input : {false, true}) {
        SCOPED_TRACE(input ? "an input" : "an output");
        auto in = std::make_unique<ofxMidiIn>("held");
        auto out = std::make_unique<ofxMidiOut>("held");
        if (input)
            ASSERT_TRUE(in->openPort(indexOf(in->getPortList(), keys.name())));
        else
            ASSERT_TRUE(out->openPort(indexOf(out->getPortList(), heard.name())));
        HoldEnd holdEnd;
        cycleHold.begin(input ? keys.name() : heard.name());
        ASSERT_TRUE(waitFor([] { return cycleHold.isHolding(); }, 3000ms));
        std::atomic<bool> closed{false};
        std::thread closer([&] {
            in.reset();
            out.reset();
            closed = true;
        });
        // Longer than the server goes on with its other clients' cycles while this one is held
        // (the disconnection is then in force), shorter than a close waits for a cycle.
        bool closedWhileHeld = waitFor([&] { return closed.load(); }, 1200ms);
        EXPECT_FALSE(closedWhileHeld) << "the port was freed while a cycle that took it ran";
        cycleHold.end();
        closer.join();
    }
    // The client goes on: a port opened afterwards sends.
    ofxMidiOut out("after");
    ASSERT_TRUE(out.openPort(indexOf(out.getPortList(), heard.name())));
    out.sendNoteOn(1, 9, 9);
    std::vector<MidiBytes> seen;
    EXPECT_TRUE(arrives(heard, {0x90, 9, 9}, seen));
}

// libjack's close can wait for ever (it cancels a thread of its own, which may hold a lock of
// libjack at that moment): at exit the last message still leaves, and the process ends though
// the close never returns.
TEST(JackBackEnd, ExitEndsThoughTheClientCloseHangs) {
    JackTestPort heard("heard");
    ChildResult r = runInChild(
        [&] {
            ofxMidiOut out("ending");
            if (!out.openPort(indexOf(out.getPortList(), heard.name())))
                endChild(10);
            ofxMidiJack::closeClientWith([](jack_client_t*) {
                for (;;)
                    std::this_thread::sleep_for(1h);
                return 0;
            });
            out.sendNoteOff(1, 60, 0);
            std::exit(0);
        },
        20000);
    ASSERT_TRUE(r.exited) << "the process hung in the close\n" << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("MIDI: the JACK client did not close in time"), std::string::npos)
        << r.output;
    std::vector<MidiBytes> seen;
    EXPECT_TRUE(arrives(heard, {0x80, 60, 0}, seen));
}

INSTANTIATE_TEST_SUITE_P(JackBackEnd, PortsClose, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DeliveriesTaken" : "DeliveryThread";
                         });

// A sender faster than the process cycle fills the port's queue: the rest is dropped, counted
// and reported, at most once a second.
TEST(JackBackEnd, FullQueueDropsAndReportsAtMostOnceASecond) {
    JackTestPort heard("heard");
    ofxMidiOut out("flooding");
    ASSERT_TRUE(out.openPort(indexOf(out.getPortList(), heard.name())));
    testing::internal::CaptureStdout();
    auto start = Clock::now();
    while (Clock::now() - start < 2500ms)
        for (int i = 0; i < 1000; ++i)
            out.sendNoteOn(1, 3, 3);
    std::this_thread::sleep_for(1200ms);
    std::string printed = testing::internal::GetCapturedStdout();
    const std::string report = "MIDI out " + heard.name() + ": queue full, messages dropped: ";
    int reports = 0;
    for (size_t at = printed.find(report); at != std::string::npos;
         at = printed.find(report, at + 1))
        ++reports;
    // The first drop at once, then one line a second, the last one after the flood.
    EXPECT_GE(reports, 2) << printed;
    EXPECT_LE(reports, 4) << printed;
    EXPECT_GT(heard.received().size(), 0u);
}

// Messages of a flood, on a port whose queue a held cycle keeps from emptying.
using Flood = std::vector<MidiBytes>;

// count notes struck, note i on channel i % channels + 1 and pitch i / channels (modulo 128;
// 60 for all when onePitch), each followed by a controller.
Flood strikes(int count, int channels, bool onePitch = false) {
    Flood flood;
    for (int i = 0; i < count; ++i) {
        auto channel = static_cast<unsigned char>(i % channels);
        auto pitch = static_cast<unsigned char>(onePitch ? 60 : i / channels % 128);
        flood.push_back({static_cast<unsigned char>(0x90 | channel), pitch, 100});
        flood.push_back({static_cast<unsigned char>(0xB0 | channel), 74, pitch});
    }
    return flood;
}

// The endings of the notes that flood struck: status 0x80 (a note-off) or 0x90 (a note-on
// of velocity 0), in the order struck.
Flood endings(const Flood& flood, unsigned char status) {
    Flood ends;
    for (const MidiBytes& m : flood)
        if ((m[0] & 0xF0) == 0x90)
            ends.push_back({static_cast<unsigned char>(status | (m[0] & 0x0F)), m[1], 0});
    return ends;
}

// An all-notes-off on each channel from first to last (1..16), rounds times over.
Flood allNotesOff(int first, int last, int rounds = 1) {
    Flood flood;
    for (int round = 0; round < rounds; ++round)
        for (int channel = first; channel <= last; ++channel)
            flood.push_back({static_cast<unsigned char>(0xB0 | (channel - 1)), 123, 0});
    return flood;
}

Flood operator+(Flood a, const Flood& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void sendTo(ofxMidiOut& out, const MidiBytes& m) {
    int channel = (m[0] & 0x0F) + 1;
    switch (m[0] & 0xF0) {
    case 0x80:
        out.sendNoteOff(channel, m[1], m[2]);
        break;
    case 0x90:
        out.sendNoteOn(channel, m[1], m[2]);
        break;
    default:
        out.sendControlChange(channel, m[1], m[2]);
    }
}

struct FullQueueCase {
    const char* what;
    Flood flood;
};

// The queue of an output fills while a held cycle keeps it from emptying: notes struck, each
// with a controller, far beyond its room, then their endings. Once the cycles run again, no
// note the port sounded is left on, and every message that did not arrive was dropped,
// counted and reported.
TEST(JackBackEnd, FullQueueNeverDropsWhatEndsANote) {
    JackTestPort heard("heard");
    const int notes = 1500;
    Flood distinct = strikes(notes, 16);
    Flood onePitch = strikes(notes, 1, true);
    Flood lowChannels = strikes(notes, 8);
    const FullQueueCase cases[] = {
        {"notes ended by note-offs", distinct + endings(distinct, 0x80)},
        {"notes ended by note-ons of velocity 0", distinct + endings(distinct, 0x90)},
        {"one pitch struck again and again", onePitch + endings(onePitch, 0x80)},
        {"notes ended by an all-notes-off a channel", distinct + allNotesOff(1, 16)},
        {"all-notes-offs again and again on silent channels, then note-offs",
         lowChannels + allNotesOff(9, 16, 100) + endings(lowChannels, 0x80)},
    };
    const std::string report = "MIDI out " + heard.name() + ": queue full, messages dropped: ";
    for (const FullQueueCase& c : cases) {
        SCOPED_TRACE(c.what);
        ofxMidiOut out("filled");
        ASSERT_TRUE(out.openPort(indexOf(out.getPortList(), heard.name())));
        heard.received();
        {
            HoldEnd holdEnd;
            cycleHold.begin(heard.name());
            ASSERT_TRUE(waitFor([] { return cycleHold.isHolding(); }, 3000ms));
            testing::internal::CaptureStdout();
            for (const MidiBytes& m : c.flood)
                sendTo(out, m);
        }
        // The queue empties in a few cycles; the drops after the first are reported a second
        // after it.
        std::this_thread::sleep_for(3s);
        std::string printed = testing::internal::GetCapturedStdout();
        std::vector<MidiBytes> arrived = heard.received();
        uint64_t dropped = countsSaid(printed, report);
        EXPECT_EQ(notesLeftOn(arrived), 0);
        EXPECT_GT(dropped, 0u) << printed;
        EXPECT_EQ(dropped + arrived.size(), c.flood.size()) << printed;
        size_t struck = std::count_if(arrived.begin(), arrived.end(), [](const MidiBytes& m) {
            return (m[0] & 0xF0) == 0x90 && m[2] > 0;
        });
        EXPECT_GT(struck, 0u);
    }
}

// A device that sends no note-offs leaves its notes sounding for good. The room the queue keeps
// for ending them is bounded, so that new notes still go out, one after another, when far more
// are left on than it could end.
TEST(JackBackEnd, NotesNeverEndedLeaveRoomForNewOnes) {
    JackTestPort heard("heard");
    ofxMidiOut out("unended");
    ASSERT_TRUE(out.openPort(indexOf(out.getPortList(), heard.name())));
    const int notes = 1500;
    std::vector<MidiBytes> arrived;
    auto arrivedBy = [&](size_t count) {
        return waitFor(
            [&] {
                std::vector<MidiBytes> more = heard.received();
                arrived.insert(arrived.end(), more.begin(), more.end());
                return arrived.size() >= count;
            },
            3000ms);
    };
    for (int i = 0; i < notes; ++i) {
        out.sendNoteOn(i % 16 + 1, i / 16, 100);
        // Never a flood: the queue is empty before the next hundred.
        if ((i + 1) % 100 == 0) {
            ASSERT_TRUE(arrivedBy(i + 1)) << arrived.size() << " of " << i + 1 << " arrived";
        }
    }
    EXPECT_EQ(notesLeftOn(arrived), notes);
}

// Under load an ordinary thread can wait for a processor for longer than a period. When the
// server runs its clients realtime, the thread that names itself the input thread (the one that
// takes the deliveries) runs realtime one step below the cycle; otherwise it is left as it was.
// The client's delivery thread prints its reports, so it stays ordinary.
TEST(JackBackEnd, InputThreadRunsJustBelowARealtimeCycle) {
    JackTestSender keys("keys");
    ofxMidiIn in("realtime");
    ASSERT_TRUE(in.openPort(indexOf(in.getPortList(), keys.name())));
    int cycle = ThreadScheduling::jackCyclePriority();
    ThreadScheduling input, before;
    std::thread([&] {
        before = ThreadScheduling::of(gettid());
        ofxMidiIn::runCallingThreadAsInput();
        input = ThreadScheduling::of(gettid());
    }).join();
    ThreadScheduling delivery = ThreadScheduling::ofNamed(getpid(), "JackMidiDeliver");
    ASSERT_EQ(before.policy, SCHED_OTHER);
    if (cycle > 0) {
        EXPECT_EQ(input.policy, SCHED_FIFO);
        EXPECT_EQ(input.priority, std::max(1, cycle - 1));
    } else {
        EXPECT_EQ(input.policy, SCHED_OTHER);
    }
    EXPECT_EQ(delivery.policy, SCHED_OTHER);
}

struct ThreadRecordingListener : ofxMidiListener {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    void newMidiMessage(ofxMidiMessage&) override {
        std::lock_guard<std::mutex> guard(mutex);
        threads.push_back(std::this_thread::get_id());
    }
    size_t heard() {
        std::lock_guard<std::mutex> guard(mutex);
        return threads.size();
    }
};

// A thread that took the deliveries is woken by the cycle and hands the messages to the
// listeners itself; a second thread cannot take them meanwhile; once released, the client's
// delivery thread hands them out again.
TEST(JackBackEnd, TakenDeliveriesReachTheListenerOnTheTakingThread) {
    JackTestSender keys("keys");
    ofxMidiIn in("taken");
    ThreadRecordingListener listener;
    in.addListener(&listener);
    ASSERT_TRUE(in.openPort(indexOf(in.getPortList(), keys.name())));
    std::thread::id taker;
    bool secondTook = true;
    std::thread([&] {
        taker = std::this_thread::get_id();
        ASSERT_TRUE(ofxMidiIn::takeDeliveries());
        std::thread([&] { secondTook = ofxMidiIn::takeDeliveries(); }).join();
        for (int i = 0; i < 3; ++i)
            keys.send({0x90, static_cast<unsigned char>(60 + i), 100});
        for (auto until = Clock::now() + 3s; listener.heard() < 3 && Clock::now() < until;) {
            ofxMidiIn::inputArrived().waitUntil(until);
            ofxMidiIn::deliverTaken();
        }
        ofxMidiIn::releaseDeliveries();
    }).join();
    EXPECT_FALSE(secondTook);
    ASSERT_EQ(listener.heard(), 3u);
    keys.send({0x90, 70, 100});
    EXPECT_TRUE(waitFor([&] { return listener.heard() == 4; }, 3000ms));
    // Before the listener's own lock: a delivery takes the port's lock first.
    in.removeListener(&listener);
    std::lock_guard<std::mutex> guard(listener.mutex);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(listener.threads[i], taker) << i;
    EXPECT_NE(listener.threads.back(), taker);
}

// Holds the thread that calls it on the first message until released.
struct HoldingListener : ofxMidiListener {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    void newMidiMessage(ofxMidiMessage&) override {
        std::unique_lock<std::mutex> lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 3s, [this] { return holding; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
        changed.notify_all();
    }
};

// The thread that took the deliveries reads an input's ring without any lock of the client:
// closing that input waits until the taker's pass that is handing out its messages has ended,
// however long after the cycles that pass lasts, before its ring and its owner go.
TEST(JackBackEnd, ClosingAnInputWaitsForTheTakersPass) {
    DeliveryTaker taker;
    ASSERT_TRUE(taker.took);
    JackTestSender keys("keys");
    HoldingListener listener;
    auto in = std::make_unique<ofxMidiIn>("held");
    in->addListener(&listener);
    ASSERT_TRUE(in->openPort(indexOf(in->getPortList(), keys.name())));
    keys.send({0x90, 60, 100});
    ASSERT_TRUE(listener.waitUntilHeld());
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        in->closePort();
        closed = true;
    });
    // Many cycles pass meanwhile.
    std::this_thread::sleep_for(300ms);
    bool closedWhileHeld = closed;
    listener.release();
    closer.join();
    EXPECT_FALSE(closedWhileHeld);
    EXPECT_TRUE(closed);
}

struct ByNameCase {
    const char* what;
    bool input;
    // Another object of the same direction lists the ports between the listing and the open.
    bool otherLists;
};

// Whether a port of other stands before index in names.
bool portsBefore(const JackPortChurner& other, const std::vector<std::string>& names, int index) {
    return std::any_of(names.begin(), names.begin() + std::max(index, 0),
                       [&](const std::string& name) { return other.owns(name); });
}

// The program's port is connected to the port it named in the list it was given: the ports
// listed before it go away between the listing and the open, so that the positions shift, and
// a list that another object makes meanwhile lacks them too.
TEST(JackBackEnd, ConnectsToTheListedPortWhilePortsBeforeItGoAway) {
    JackPortChurner other("other");
    other.add(3, true);
    other.add(3, false);
    JackTestPort target("target");
    JackTestSender source("source");
    // The program's own ports are registered when its first port opens; opened here, they take
    // numbers after the target's, not those the churner frees below.
    {
        ofxMidiOut first("first");
        ASSERT_TRUE(first.openPort(indexOf(first.getPortList(), target.name())));
    }
    const ByNameCase cases[] = {
        {"an output", false, false},
        {"an output, another output lists meanwhile", false, true},
        {"an input", true, false},
        {"an input, another input lists meanwhile", true, true},
    };
    std::vector<MidiBytes> seen;
    for (const ByNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // The ports take the lowest numbers free, those of the ports made before the
            // target, so they stand before it in the listings.
            other.removeAll();
            other.add(3, !c.input);
            MidiBytes marker = {0x90, static_cast<unsigned char>(round), 100};
            if (c.input) {
                ofxMidiIn in("byname");
                CountingListener listener;
                in.addListener(&listener);
                std::vector<std::string> names = in.getPortList();
                int index = indexOf(names, source.name());
                ASSERT_TRUE(portsBefore(other, names, index)) << index;
                other.removeAll();
                if (c.otherLists)
                    ofxMidiIn("lister").getPortList();
                ASSERT_TRUE(in.openPort(index));
                source.send(marker);
                EXPECT_TRUE(waitFor([&] { return listener.count > 0; }, 2000ms));
                in.removeListener(&listener);
            } else {
                ofxMidiOut out("byname");
                std::vector<std::string> names = out.getPortList();
                int index = indexOf(names, target.name());
                ASSERT_TRUE(portsBefore(other, names, index)) << index;
                other.removeAll();
                if (c.otherLists)
                    ofxMidiOut("lister").getPortList();
                ASSERT_TRUE(out.openPort(index));
                EXPECT_EQ(out.getName(), target.name());
                out.sendNoteOn(1, round, 100);
                EXPECT_TRUE(arrives(target, marker, seen, 1000ms));
            }
        }
    }
}

// The MIDI ports on the test bench's server; false when it cannot be asked.
bool midiPorts(std::vector<std::string>& names) {
    jack_status_t status;
    std::string lister = JackTestPort::prefix() + "lister";
    jack_client_t* client = jack_client_open(lister.c_str(), JackNoStartServer, &status);
    if (!client)
        return false;
    names.clear();
    const char** found = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
    for (const char** name = found; name && *name; ++name)
        names.push_back(*name);
    if (found)
        jack_free(found);
    jack_client_close(client);
    return true;
}

// The ports of now that before did not hold.
std::vector<std::string> added(const std::vector<std::string>& before,
                               const std::vector<std::string>& now) {
    std::vector<std::string> names;
    for (const std::string& name : now)
        if (std::find(before.begin(), before.end(), name) == before.end())
            names.push_back(name);
    return names;
}

// Listing the system's ports, as start-up does for its port lines and to match the input
// names, makes no JACK port and starts no thread that the process cycle drives; the first port
// opened afterwards still connects, and only then do the ports exist.
TEST(JackBackEnd, ListingMakesNoPortAndTheFirstPortOpenedStillConnects) {
    // In a child: the MIDI client of this process may have been started by earlier tests.
    ChildResult r = runInChild(
        [] {
            JackTestPort heard("heard");
            int cycle = ThreadScheduling::jackCyclePriority();
            int realtimeBefore = ThreadScheduling::realtimeCount(getpid());
            std::vector<std::string> before, listed, opened;
            bool asked = midiPorts(before);
            ofxMidiOut out("listing");
            ofxMidiIn in("listing");
            std::vector<std::string> receivers = out.getPortList();
            in.getPortList();
            asked = midiPorts(listed) && asked;
            bool delivery = ThreadScheduling::ofNamed(getpid(), "JackMidiDeliver").policy != -1;
            int realtimeListed = ThreadScheduling::realtimeCount(getpid()) - realtimeBefore;

            bool connected = out.openPort(indexOf(receivers, heard.name()));
            out.sendNoteOn(1, 60, 100);
            std::vector<MidiBytes> seen;
            bool arrived = arrives(heard, {0x90, 60, 100}, seen);
            asked = midiPorts(opened) && asked;
            // Realtime, the process cycle now runs as such.
            bool realtimeOpened =
                cycle <= 0 || ThreadScheduling::realtimeCount(getpid()) > realtimeBefore;
            std::cout << "\nlisted: asked " << asked << ", ports " << added(before, listed).size()
                      << ", delivery thread " << delivery << ", realtime threads " << realtimeListed
                      << "\nopened: connected " << connected << ", heard " << arrived << ", ports "
                      << !added(before, opened).empty() << ", realtime " << realtimeOpened
                      << std::endl;
        },
        30000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\nlisted: asked 1, ports 0, delivery thread 0, realtime threads 0\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("\nopened: connected 1, heard 1, ports 1, realtime 1\n"),
              std::string::npos)
        << r.output;
}

// The program with no MIDI output and no input that matches owns no JACK port, and no thread of
// its MIDI client runs: JACK costs it nothing each period.
TEST(JackBackEnd, ProgramWithoutMidiPortsHasNoJackPortAndNoClientThread) {
    JackTestSender keys("keys");
    std::string folder = makeTempFolder("image=shapes.png\nmidiout=none\nmidiin=matches-no-port\n");
    writeShapesPicture(folder + "/shapes.png");
    std::vector<std::string> before, ports;
    ASSERT_TRUE(midiPorts(before));
    bool started = false, asked = false;
    ThreadScheduling delivery;
    int realtime = -1;
    std::string threads;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        // The timing threads start once the MIDI ports are set up.
        started = waitFor([&] { return ThreadScheduling::ofNamed(pid, "DrumPlayer").policy != -1; },
                          30000ms);
        asked = midiPorts(ports);
        delivery = ThreadScheduling::ofNamed(pid, "JackMidiDeliver");
        // The timing threads run realtime where the system allows it; no other thread should.
        realtime = ThreadScheduling::realtimeCount(pid, {"MidiPlayer", "DrumPlayer", "NoteMaster"});
        threads = ThreadScheduling::describeThreads(pid);
        ::kill(pid, SIGTERM);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(started) << r.output;
    ASSERT_TRUE(asked);
    // Both listings were made.
    EXPECT_NE(r.output.find("MIDI output ports: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Not using " + keys.name()), std::string::npos) << r.output;
    EXPECT_EQ(added(before, ports), std::vector<std::string>{});
    EXPECT_EQ(delivery.policy, -1) << "the delivery thread runs";
    EXPECT_EQ(realtime, 0) << threads;
}

// The server is killed outright while the program plays to it: the loss is reported once, the
// program plays on without MIDI and closes cleanly when asked.
TEST(JackBackEnd, ServerKilledWhileNotesPlayIsReportedOnceAndTheProgramGoesOn) {
    std::string folder = makeTempFolder();
    // Its MIDI monitor hears the program.
    MonitoredJackServer jack("te-test-gone", "te-gone-heard", folder);
    ASSERT_TRUE(jack.ready()) << "jackd or its monitor did not start";
    std::ofstream(folder + "/config.ini")
        << "image=shapes.png\nmidiout=" << jack.monitorPort()
        << "\ntick=50\navar=0\nbpm=240\nmaxNoteDuration=8\nmaxPauseDuration=1\nplay=start.txt\n";
    writeShapesPicture(folder + "/shapes.png");
    // p starts the selected melody, Down selects the next one, which p starts too.
    std::ofstream(folder + "/start.txt") << "0 K 112\n0 K 359\n0 K 112\n";
    bool played = false, playsOn = false;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        played = waitFor([&] { return jack.heard() >= 6; }, 30000ms);
        jack.kill();
        std::this_thread::sleep_for(1500ms);
        playsOn = isRunning(pid);
        ::kill(pid, SIGTERM);
    });
    EXPECT_TRUE(played) << r.output;
    EXPECT_TRUE(playsOn) << r.output;
    EXPECT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string report = "MIDI: the JACK server has gone away";
    size_t first = r.output.find(report);
    EXPECT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(report, first + 1), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("bye\n", first), std::string::npos) << r.output;
}

// A server that goes away while the client only listed ports is reported once, when the ports
// are next asked for; then there are none, and none opens.
TEST(JackBackEnd, ServerGoneBeforeAnyPortOpenedIsReportedOnceOnTheNextListing) {
    const std::string server = "te-test-gone-early";
    std::string folder = makeTempFolder();
    std::unique_ptr<JackServerProgram> jackd = startJackd(server, folder + "/jackd.txt");
    ASSERT_TRUE(jackd) << "jackd did not start";
    const char* benchServer = std::getenv("JACK_DEFAULT_SERVER");
    std::string restore = benchServer ? benchServer : "";
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    // The child says when it has listed; the test answers once the server is gone.
    int listed[2], gone[2];
    ASSERT_EQ(pipe(listed), 0);
    ASSERT_EQ(pipe(gone), 0);
    std::thread stopper([&] {
        char byte;
        if (read(listed[0], &byte, 1) == 1)
            jackd->stop();
        ssize_t written = write(gone[1], "g", 1);
        (void)written;
    });
    ChildResult r = runInChild(
        [&] {
            ofxMidiOut out("early");
            std::cout << "\nbefore " << out.getPortList().size() << std::endl;
            char byte = 'l';
            if (write(listed[1], &byte, 1) != 1 || read(gone[0], &byte, 1) != 1)
                endChild(10);
            // The loss reaches the client through its socket, on a thread of libjack: listed
            // again until it is reported.
            const std::string report = "MIDI: the JACK server has gone away";
            std::ostringstream printed;
            std::streambuf* console = std::cout.rdbuf(printed.rdbuf());
            size_t after = 0;
            for (auto until = Clock::now() + 5s;
                 printed.str().find(report) == std::string::npos && Clock::now() < until;) {
                after += out.getPortList().size();
                std::this_thread::sleep_for(10ms);
            }
            std::cout.rdbuf(console);
            std::cout << printed.str() << "\nafter " << after << " " << out.getPortList().size()
                      << " " << out.openPort(0) << std::endl;
        },
        20000);
    stopper.join();
    for (int fd : {listed[0], listed[1], gone[0], gone[1]})
        close(fd);
    if (benchServer)
        setenv("JACK_DEFAULT_SERVER", restore.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
    giveBackServerPlace(server, folder + "/jackd-again.txt");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\nbefore 0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nafter 0 0 0\n"), std::string::npos) << r.output;
    const std::string report = "MIDI: the JACK server has gone away";
    size_t first = r.output.find(report);
    EXPECT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(report, first + 1), std::string::npos) << r.output;
}
} // namespace
