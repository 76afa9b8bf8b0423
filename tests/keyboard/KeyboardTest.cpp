#include "support/ChildProcess.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The real program played from its window's keyboard.
namespace {
// One message as it arrived, with the time since listening began.
struct Heard {
    long long ms;
    ReceivedOsc message;
};

// Every message that arrives within ms milliseconds.
std::vector<Heard> listen(OscTestReceiver& receiver, int ms) {
    std::vector<Heard> heard;
    auto begin = std::chrono::steady_clock::now();
    auto end = begin + std::chrono::milliseconds(ms);
    ReceivedOsc message;
    while (std::chrono::steady_clock::now() < end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (!receiver.receive(message, static_cast<int>(std::max<long long>(1, left.count()))))
            continue;
        auto at = std::chrono::steady_clock::now() - begin;
        heard.push_back(
            {std::chrono::duration_cast<std::chrono::milliseconds>(at).count(), message});
    }
    return heard;
}

// Every message until count of them with address have arrived, within 20 s all together.
std::vector<ReceivedOsc> receiveUntilCount(OscTestReceiver& receiver, const std::string& address,
                                           int count) {
    std::vector<ReceivedOsc> messages;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < count && std::chrono::steady_clock::now() < end; ++i) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        std::vector<ReceivedOsc> part =
            receiver.receiveUntil(address, static_cast<int>(left.count()) + 1);
        messages.insert(messages.end(), part.begin(), part.end());
    }
    return messages;
}

// What a performer hears: two melodies selected and started from the keyboard keep playing,
// each on its own melody id, at the tick the settings give, until the program closes; then
// every note that started has ended.
TEST(Keyboard, SelectedMelodiesKeepPlayingAtTheSetTick) {
    const int tick = 50, listenMs = 4000;
    OscTestReceiver receiver;
    std::string folder =
        makeTempFolder("image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
                       "\ntick=" + std::to_string(tick) +
                       "\navar=0\nbpm=240\nmaxNoteDuration=6\nmaxPauseDuration=6\n");
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> seen;
    std::vector<Heard> heard;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        std::string window = startedWindow(receiver, pid);
        ASSERT_FALSE(window.empty());
        // T T: the selected melody sends to OSC as well as MIDI, p starts it; Down selects
        // the next melody, which is started the same way.
        press(window, "T T p Down T T p");
        ASSERT_TRUE(awaitNoteOn(receiver, seen));
        heard = listen(receiver, listenMs);
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("closing... \n"), std::string::npos) << r.output;
    for (const Heard& h : heard)
        seen.push_back(h.message);
    ReceivedOsc message;
    while (receiver.receive(message, 500))
        seen.push_back(message);

    // Per melody: note-ons in both halves of the listening time, each lasting whole ticks,
    // none before the previous note's ticks have passed.
    struct Voice {
        int early = 0, late = 0;
        long long lastOn = -1;
        double lastDuration = 0;
    };
    std::map<int, Voice> melodies;
    for (const Heard& h : heard) {
        const ReceivedOsc& m = h.message;
        if (m.address != "/te/note/on" || m.numbers.size() < 7)
            continue;
        Voice& v = melodies[static_cast<int>(m.numbers[0])];
        ++(h.ms < listenMs / 2 ? v.early : v.late);
        double duration = m.numbers[6];
        EXPECT_EQ(std::fmod(duration, tick), 0) << "melody " << m.numbers[0] << " " << duration;
        if (v.lastOn >= 0) {
            EXPECT_GE(h.ms - v.lastOn, v.lastDuration)
                << "melody " << m.numbers[0] << " at " << h.ms << " ms";
        }
        v.lastOn = h.ms;
        v.lastDuration = duration;
    }
    EXPECT_EQ(melodies.size(), 2u);
    for (const auto& [id, v] : melodies) {
        EXPECT_GT(v.early, 0) << "melody " << id;
        EXPECT_GT(v.late, 0) << "melody " << id;
    }
    // Per melody and channel: every note-on that left is followed by its note-off.
    std::map<std::pair<int, int>, int> sounding;
    for (const ReceivedOsc& m : seen) {
        if (m.numbers.size() < 2)
            continue;
        std::pair<int, int> voice{static_cast<int>(m.numbers[0]), static_cast<int>(m.numbers[1])};
        if (m.address == "/te/note/on")
            ++sounding[voice];
        else if (m.address == "/te/note/off" && sounding[voice] > 0)
            --sounding[voice];
    }
    for (const auto& [voice, count] : sounding)
        EXPECT_EQ(count, 0) << "melody " << voice.first << " channel " << voice.second;
}

// Starts a window over the whole screen (X's event viewer), so that every other window is
// covered; its process id, for ending it.
int coverScreen() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "xev", geometry[] = "-geometry", size[] = "3000x3000+0+0";
    char* argv[] = {program, geometry, size, nullptr};
    pid_t pid = -1;
    posix_spawnp(&pid, "xev", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The frame update goes on while nothing of the window shows: Esc then Enter still close
// the program, whether the window is covered by another or not mapped at all.
TEST(Keyboard, WindowOutOfSightStillClosesOnEscapeThenEnter) {
    for (bool covered : {true, false}) {
        OscTestReceiver receiver;
        std::string folder = makeTempFolder(
            "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
        writeShapesPicture(folder + "/shapes.png");
        int cover = -1;
        ChildResult r = runProgram({TE_BINARY}, folder, 30000, [&](int pid) {
            ReceivedOsc start;
            ASSERT_TRUE(receiver.receive(start, 20000));
            std::string window = findWindow(pid);
            ASSERT_FALSE(window.empty());
            if (covered)
                cover = coverScreen();
            else
                EXPECT_EQ(std::system(("xdotool windowunmap " + window).c_str()), 0);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            press(window, "Escape Return");
        });
        if (cover > 0) {
            kill(cover, SIGTERM);
            waitpid(cover, nullptr, 0);
        }
        const char* how = covered ? "covered" : "unmapped";
        ASSERT_TRUE(r.exited) << how << "\n" << r.output;
        EXPECT_EQ(r.status, 0) << how << "\n" << r.output;
        EXPECT_NE(r.output.find("closing... \n"), std::string::npos) << how << "\n" << r.output;
    }
}

// Shift, Ctrl, Alt and Super pressed alone are no keys to the program; a key after them is.
TEST(Keyboard, ModifierKeysAloneAreNoKeys) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(
        "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        std::string window = startedWindow(receiver, pid);
        ASSERT_FALSE(window.empty());
        press(window, "Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L Super_R q");
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("controller 113\n"), std::string::npos) << r.output;
    // A key that reached the program would be echoed as an unknown key.
    for (int code = 368; code <= 375; ++code)
        EXPECT_EQ(r.output.find("controller " + std::to_string(code) + "\n"), std::string::npos)
            << code << r.output;
}

// A drum part given from the keyboard plays in the running program's cycle: the selected
// melody, sent to OSC, strikes the configured drum type, and stops when its hits are taken
// away again.
TEST(Keyboard, DrumPartPlaysInTheCycleUntilTakenAway) {
    OscTestReceiver receiver;
    std::string folder =
        makeTempFolder("image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
                       "\nbpm=240\ndrumkit=40,41\n");
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> playing;
    std::vector<Heard> stopped;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        std::string window = startedWindow(receiver, pid);
        ASSERT_FALSE(window.empty());
        // T: the selected melody sends to OSC alone; two hits per cycle, then one more of
        // every eight sounding than the default.
        press(window, "T Page_Up Page_Up plus");
        playing = receiveUntilCount(receiver, "/te/drum", 4);
        // p p starts the melody and pauses it again: its "/te/track/off" comes once the keys
        // before it have taken effect, however late the keys arrive.
        press(window, "Page_Down Page_Down p p");
        std::vector<ReceivedOsc> taken = receiver.receiveUntil("/te/track/off", 20000);
        ASSERT_FALSE(taken.empty());
        ASSERT_EQ(taken.back().address, "/te/track/off");
        stopped = listen(receiver, 1000);
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("5 of 8\n"), std::string::npos) << r.output;
    int hits = 0;
    std::set<double> ids;
    for (const ReceivedOsc& m : playing) {
        if (m.address != "/te/drum")
            continue;
        ++hits;
        ASSERT_EQ(m.types, ",fffiii");
        const std::vector<double>& n = m.numbers;
        EXPECT_GE(n[2], 0);
        EXPECT_LE(n[2], 127);
        ids.insert(n[3]);
        EXPECT_EQ(n[4], 40);
        EXPECT_EQ(n[5], 0);
    }
    // Two cycles of two hits each.
    EXPECT_GE(hits, 4);
    EXPECT_EQ(ids.size(), 1u);
    for (const Heard& h : stopped)
        EXPECT_NE(h.message.address, "/te/drum") << h.ms;
}
} // namespace
