#include "support/ChildProcess.h"
#include "support/DisplayForPrograms.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The real program, started in a folder of its own.
namespace {
// Waits (at most 10 s) until the process has installed its own handler for the signal, so
// the test sends it to the program rather than to a process still starting.
void waitUntilCatching(int pid, int signal) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0 &&
                (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(Program, TerminationSignalsEndItWhileTheDisplayNeverAnswers) {
    // A display server that takes connections and never answers them.
    DisplayForPrograms display(true);
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    display.silence();
    std::string folder = makeTempFolder("image=shapes.png\n");
    writeShapesPicture(folder + "/shapes.png");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        bool runningBefore = false;
        ChildResult r = runProgram({TE_BINARY}, folder, 30000, [&](int pid) {
            waitUntilCatching(pid, signal);
            // Long enough for it to wait for the display's answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            runningBefore = kill(pid, 0) == 0;
            kill(pid, signal);
        });
        EXPECT_TRUE(runningBefore);
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, signal == SIGHUP ? 128 + SIGHUP : 0) << r.output;
    }
}

TEST(Program, OverlongImageNameIsRefusedNotCut) {
    // Cut to 255 characters this name would open "aaa...a.jpg" instead.
    std::string name(251, 'a');
    name += ".jpg-and-more";
    std::string folder = makeTempFolder("image=unused.jpg\n");
    ChildResult r = runProgram({TE_BINARY, name, "second-argument-ignored"}, folder, 60000);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("Cannot load " + name + "\nPress any key."), std::string::npos)
        << r.output;
}

TEST(Program, StartsAnnouncesAndClosesOnTerminationSignal) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(
        "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    ReceivedOsc start;
    std::string title;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        EXPECT_TRUE(receiver.receive(start, 30000));
        // The window's title names the program and its build date. Other tests' windows come
        // and go on the same display, so the window is looked up with retries.
        title = windowTitle(findWindow(pid));
        waitUntilCatching(pid, SIGTERM);
        kill(pid, SIGTERM);
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(title.rfind(std::string("Tiskara Ensemble ") + __DATE__, 0), 0u)
        << "title: \"" << title << "\"";
    EXPECT_EQ(start.address, "/te/start");
    EXPECT_EQ(start.texts, std::vector<std::string>{"shapes.png"});
    ReceivedOsc stop;
    ASSERT_TRUE(receiver.receive(stop, 5000)) << r.output;
    EXPECT_EQ(stop.address, "/te/stop");
    EXPECT_EQ(stop.texts, std::vector<std::string>{"shapes.png"});
    size_t closing = r.output.find("closing... \n");
    EXPECT_NE(closing, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("bye\n", closing), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("image shapes.png\n"), std::string::npos) << r.output;
}

// Started without some of the standard descriptors, the program finds them open on /dev/null,
// so that the files it opens itself take none of their numbers: console lines then go to
// nothing rather than into one of its own files.
TEST(Program, ClosedStandardDescriptorsAreOpenedOnNothing) {
    const std::vector<int> cases[] = {{0}, {1}, {2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        OscTestReceiver receiver;
        std::string folder = makeTempFolder(
            "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
        writeShapesPicture(folder + "/shapes.png");
        std::vector<std::string> targets;
        ChildResult r = runProgram(
            {TE_BINARY}, folder, 60000,
            [&](int pid) {
                ReceivedOsc start;
                EXPECT_TRUE(receiver.receive(start, 30000));
                for (int fd : closed) {
                    std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
                    char target[256] = {};
                    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
                    targets.push_back(n > 0 ? target : "not open");
                }
                waitUntilCatching(pid, SIGTERM);
                kill(pid, SIGTERM);
            },
            closed);
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(targets, std::vector<std::string>(closed.size(), "/dev/null"))
            << "descriptors closed: " << closed.size() << ", first " << closed[0];
    }
}

// A melody player asleep for a minute-long tick, and a drum player polling a minute-long
// beat, are woken by the closing: the program ends as soon as one with the default tick.
TEST(Program, ClosesAtOnceWhateverItsTick) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder("image=shapes.png\ntick=60000\nbpm=1\noscHosts=127.0.0.1:" +
                                        std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    ChildResult r = runProgram({TE_BINARY}, folder, 20000, [&](int pid) {
        ReceivedOsc start;
        EXPECT_TRUE(receiver.receive(start, 30000));
        waitUntilCatching(pid, SIGTERM);
        // Both players are in their sleep by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(pid, SIGTERM);
    });
    ASSERT_TRUE(r.exited) << "still asleep after 20 s: " << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("closing... \n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("bye\n"), std::string::npos) << r.output;
}

// A picture name the working folder does not hold is looked up in the data folder beside the
// program (which holds image1.jpg, 1024 x 768); the working folder's own picture comes first.
TEST(Program, PictureFromTheWorkingFolderElseTheDataFolder) {
    const std::pair<bool, const char*> cases[] = {{false, "setImage 1024 x 768\n"},
                                                  {true, "setImage 400 x 300\n"}};
    for (const auto& [own, size] : cases) {
        OscTestReceiver receiver;
        std::string folder = makeTempFolder(
            "image=image1.jpg\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
        if (own)
            writeShapesPicture(folder + "/image1.jpg");
        ReceivedOsc start;
        ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
            EXPECT_TRUE(receiver.receive(start, 30000));
            waitUntilCatching(pid, SIGTERM);
            kill(pid, SIGTERM);
        });
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(start.texts, std::vector<std::string>{"image1.jpg"}) << r.output;
        EXPECT_NE(r.output.find("image image1.jpg\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(size), std::string::npos) << r.output;
    }
}

// A start-up that cannot go on prints its own message and ends with its status. The timing
// threads never ran, so nothing is closed: no "closing... " and no "/te/stop".
TEST(Program, FatalStartUpsEndWithTheirOwnMessageAndStatus) {
    enum class Picture { None, Shapes, Blank, Wide };
    enum class Config { None, Folder, Loop, File };
    struct Case {
        Config config;
        const char* settings; // besides the image and the OSC receiver
        const char* image;
        Picture picture;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {Config::None, "", "", Picture::None, 1, "file not found: config.ini\n"},
        {Config::Folder, "", "", Picture::None, 1, "not a file: config.ini\n"},
        {Config::Loop, "", "", Picture::None, 1,
         "cannot read config.ini: Too many levels of symbolic links\n"},
        {Config::File, "", "missing.png", Picture::None, 2,
         "Cannot load missing.png\nPress any key."},
        {Config::File, "", "blank.png", Picture::Blank, 2,
         "FATAL: cannot find any melodies!\nPress any key."},
        {Config::File, "", "wide.png", Picture::Wide, 2,
         "Cannot load wide.png: 16385 x 2 pixels is too large (at most 16384 pixels on a side "
         "and 64 megapixels)\nPress any key."},
        {Config::File, "midiout=te-no-such-port\n", "shapes.png", Picture::Shapes, 2,
         "Invalid MIDI configuration: te-no-such-port not found\nContinue? (y/n) "},
    };
    for (const Case& c : cases) {
        OscTestReceiver receiver;
        std::string folder = makeTempFolder(
            c.config == Config::File ? std::string("image=") + c.image + "\noscHosts=127.0.0.1:" +
                                           std::to_string(receiver.port()) + "\n" + c.settings
                                     : "");
        if (c.config == Config::Folder) {
            ASSERT_EQ(mkdir((folder + "/config.ini").c_str(), 0755), 0);
        }
        if (c.config == Config::Loop) {
            ASSERT_EQ(symlink("config.ini", (folder + "/config.ini").c_str()), 0);
        }
        std::string picture = folder + "/" + c.image;
        if (c.picture == Picture::Blank)
            cv::imwrite(picture, cv::Mat(100, 100, CV_8UC3, cv::Scalar(0, 0, 0)));
        else if (c.picture == Picture::Shapes)
            writeShapesPicture(picture);
        else if (c.picture == Picture::Wide)
            cv::imwrite(picture, cv::Mat(2, 16385, CV_8UC3, cv::Scalar(0, 0, 200)));
        ChildResult r = runProgram({TE_BINARY}, folder, 60000);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("closing... "), std::string::npos) << r.output;
        ReceivedOsc message;
        while (receiver.receive(message, 300))
            EXPECT_NE(message.address, "/te/stop") << c.message;
    }
}
} // namespace
