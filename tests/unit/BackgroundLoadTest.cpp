#include "app/AnalysedPicture.h"
#include "app/PictureLoad.h"
#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "platform/ofImage.h"
#include "platform/ofKeys.h"
#include "support/BigPhoto.h"
#include "support/HeadlessApp.h"
#include "support/MidiMessages.h"
#include "support/PictureFolder.h"
#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A picture loaded once the program runs is read and analysed on a thread of its own: the frames
// go on meanwhile, and what would act on the melodies waits until the new ones are in.
namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The start-up picture's width (TempFolder's shapes picture) and another's.
constexpr int startWidth = 400;
constexpr int otherWidth = 600;
// A photograph large enough that its read lasts long after a stop is asked for.
constexpr int photoWidth = 2000;

// Two shapes on a picture of another size than the start-up one.
cv::Mat otherPicture() {
    cv::Mat picture(200, otherWidth, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(picture, cv::Rect(50, 50, 120, 90), cv::Scalar(0, 0, 255), cv::FILLED);
    cv::circle(picture, cv::Point(420, 100), 60, cv::Scalar(255, 255, 255), cv::FILLED);
    return picture;
}

bool loadThreadRuns() {
    return ThreadScheduling::ofNamed(getpid(), "PictureLoad").policy != -1;
}

class BackgroundLoad : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        cv::imwrite(folder + "/b.png", otherPicture());
    }

    bool currentPlays() {
        Melody* m = app->controller.getCurrentMelody();
        return m && (m->getPlayingState() & 1);
    }

    bool recordedImageBeforeKey() {
        auto& calls = recorded.peers.calls;
        auto image = std::find(calls.begin(), calls.end(), "image b.png");
        return image != calls.end() && std::find(image, calls.end(), "key 112") != calls.end();
    }
};

// The picker's road: the load returns at once; until a frame update takes the read picture,
// the old melodies play and live MIDI input waits in the command queue. Then everything a load
// does is done: new melodies with their outputs, first one selected, no solo, the drum kit
// emptied of the old ones, the load recorded, and the waiting input run.
TEST_F(BackgroundLoad, MelodiesComeWithALaterFrameAndLiveInputWaitsForThem) {
    std::vector<Melody*> old(app->analyzer.melodies.begin(), app->analyzer.melodies.end());
    app->controller.solo = old.back();
    CaptureStdout();
    app->keyPressed(OF_KEY_PAGE_UP);
    app->loadImage("b.png", true);
    EXPECT_TRUE(app->loading);
    ofxMidiMessage control = midiMessage(MIDI_CONTROL_CHANGE, 1, 7, 64, 0);
    app->newMidiMessage(control);
    std::string begun = GetCapturedStdout();
    EXPECT_EQ(std::vector<Melody*>(app->analyzer.melodies.begin(), app->analyzer.melodies.end()),
              old);
    EXPECT_NE(app->drumKit.nextHit(0), -1);
    EXPECT_EQ(app->imageName, "a.png");
    EXPECT_EQ(app->image.getWidth(), startWidth);
    EXPECT_FALSE(app->commandQueue.empty());
    EXPECT_EQ(begun.find("image b.png"), std::string::npos) << begun;
    recorded.peers.calls.clear();

    CaptureStdout();
    finishLoad(*app);
    std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("image b.png\n"), std::string::npos) << said;
    EXPECT_EQ(app->imageName, "b.png");
    EXPECT_EQ(app->image.getWidth(), otherWidth);
    EXPECT_EQ(app->analyzer.width, otherWidth);
    ASSERT_FALSE(app->analyzer.melodies.empty());
    for (Melody* m : app->analyzer.melodies) {
        EXPECT_EQ(m->width, otherWidth) << "melody " << m->id << " is not of the new picture";
        EXPECT_EQ(m->midiOut, &app->midiOut);
        EXPECT_EQ(m->osc, &app->oscSender);
        EXPECT_EQ(m->serial, &app->serialSender);
        EXPECT_EQ(m->audio, &app->sampler);
    }
    EXPECT_EQ(app->controller.getCurrentMelody(), app->analyzer.melodies.front());
    EXPECT_EQ(app->controller.solo, nullptr);
    EXPECT_EQ(app->drumKit.nextHit(0), -1);
    EXPECT_TRUE(app->commandQueue.empty());
    EXPECT_EQ(recorded.peers.calls,
              (std::vector<std::string>{"image b.png", "midi 176 0 0 0 7 64"}));
}

// A load begun by a command holds the commands after it, from the command file and from the
// queue, until its melodies are in: the key then plays the new picture's first melody.
TEST_F(BackgroundLoad, CommandsAfterALoadWaitForItsMelodies) {
    const std::vector<std::pair<const char*, std::function<void(testApp&)>>> roads = {
        {"command file",
         [this](testApp& a) {
             std::ofstream(folder + "/play.txt") << "0 I b.png\n0 K 112\n";
             a.commander.openIn(folder + "/play.txt");
         }},
        {"command queue",
         [](testApp& a) {
             a.commandQueue.push("I b.png");
             a.commandQueue.push("K 112");
         }},
    };
    for (const auto& [road, give] : roads) {
        SCOPED_TRACE(road);
        CaptureStdout();
        app->loadImage("a.png", false);
        finishLoad(*app);
        recorded.peers.calls.clear();
        give(*app);
        app->update();
        bool waited = app->loading && recorded.peers.calls.empty();
        finishLoad(*app);
        GetCapturedStdout();
        EXPECT_TRUE(waited) << "the key ran before the picture was in";
        EXPECT_TRUE(recordedImageBeforeKey());
        EXPECT_EQ(app->imageName, "b.png");
        EXPECT_TRUE(currentPlays());
    }
}

// Closing while a photograph is still being read: the read is stopped and its thread joined
// with the program, which leaves nothing of it behind (the sanitizers watch the rest).
TEST_F(BackgroundLoad, ClosingWhileAPhotographLoadsEndsItsRead) {
    writeBigPhoto(folder + "/photo.jpg", photoWidth, photoWidth * 3 / 4);
    app->loadImage("photo.jpg", true);
    EXPECT_TRUE(app->loading);
    // The thread names itself once it runs.
    for (int i = 0; i < 1000 && !loadThreadRuns(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(loadThreadRuns());
    closeApp(app);
    EXPECT_FALSE(loadThreadRuns());
}

// On its own: a read taken gives the new picture; a read stopped at once ends at its next step
// and keeps the picture read before.
TEST(PictureLoadThread, TakeGivesTheNewPictureStopKeepsThePictureReadBefore) {
    PictureFolder files;
    std::string small = files.write("small.png", otherPicture());
    std::string photo = files.path("photo.jpg");
    writeBigPhoto(photo, photoWidth, photoWidth * 3 / 4);
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "taken");
        ofImage target;
        Analyzer analyzer;
        AnalysedPicture picture(target);
        ASSERT_TRUE(picture.read(small, analyzer));
        PictureLoad load(picture, analyzer);
        load.start(photo);
        EXPECT_TRUE(load.isBusy());
        bool read = false;
        if (stopped)
            load.stop();
        else
            read = load.take();
        EXPECT_FALSE(load.isBusy());
        EXPECT_FALSE(load.isThreadRunning());
        EXPECT_EQ(read, !stopped);
        picture.install();
        EXPECT_EQ(picture.shapes().width, stopped ? otherWidth : photoWidth);
        EXPECT_EQ(target.getWidth(), stopped ? otherWidth : photoWidth);
    }
}
} // namespace
