#include "support/ChildProcess.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The real program played from its window's keyboard.
namespace {
TEST(Keyboard, SelectPlayAndCloseFromTheKeyboard) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(
        "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> seen;
    bool played = false;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        ReceivedOsc start;
        ASSERT_TRUE(receiver.receive(start, 30000));
        std::string window = findWindow(pid);
        ASSERT_FALSE(window.empty());
        // T: the melody sends to OSC as well as MIDI, then p starts it.
        press(window, "Right T T p");
        played = awaitNoteOn(receiver, seen);
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(played) << r.output;
    EXPECT_NE(r.output.find("closing... \n"), std::string::npos) << r.output;
    ReceivedOsc message;
    while (receiver.receive(message, 500))
        seen.push_back(message);
    // Per melody and channel: every note-on that left is followed by its note-off.
    std::map<std::pair<int, int>, int> sounding;
    int notes = 0;
    for (const ReceivedOsc& m : seen) {
        if (m.numbers.size() < 2)
            continue;
        std::pair<int, int> voice{static_cast<int>(m.numbers[0]), static_cast<int>(m.numbers[1])};
        if (m.address == "/te/note/on") {
            ++sounding[voice];
            ++notes;
        } else if (m.address == "/te/note/off" && sounding[voice] > 0) {
            --sounding[voice];
        }
    }
    EXPECT_GT(notes, 0);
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
        ReceivedOsc start;
        ASSERT_TRUE(receiver.receive(start, 30000));
        std::string window = findWindow(pid);
        ASSERT_FALSE(window.empty());
        press(window, "Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L Super_R q");
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("controller 113\n"), std::string::npos) << r.output;
    for (int code = 368; code <= 375; ++code)
        EXPECT_EQ(r.output.find(std::to_string(code)), std::string::npos) << code << r.output;
}
} // namespace
