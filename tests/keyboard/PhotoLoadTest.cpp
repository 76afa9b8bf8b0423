#include "app/testApp.h"
#include "engine/Melody.h"
#include "engine/ValueId.h"
#include "platform/ofAppRunner.h"
#include "support/BackBuffer.h"
#include "support/BigPhoto.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A photograph-sized picture loaded while the program plays, by the picker's road: the window
// goes on drawing frames while the picture is analysed, and they are the loading frame (the
// "bye" text alone over the picture); a key pressed meanwhile waits and acts on the new
// melodies, which come once the analysis is done; a save pressed meanwhile is refused. Closing
// meanwhile ends the program cleanly.
namespace {
constexpr int photoWidth = 4000;
const char* const loadingText = "LOADING";

// What the probe does in its first frame of the load: press a key, or close the program.
struct WhileLoading {
    const char* key; // xdotool name; nullptr to close instead
    int code;        // the code the program sees
};
constexpr WhileLoading pressPlay{"p", 'p'};
constexpr WhileLoading pressSave{"S", 'S'};
constexpr WhileLoading closeProgram{nullptr, 0};

// The program, loading the photograph from its third frame; its first melody has a channel,
// so that a save holds it.
class PhotoLoadProbe : public testApp {
public:
    explicit PhotoLoadProbe(WhileLoading action) : testApp(""), action(action) {}

    void update() override {
        testApp::update();
        if (++updates == 2)
            setValue(channelId, 2, -1, false);
        if (updates == 3 && mp && dp)
            loadImage("photo.jpg", true);
        bool loaded = updates > 3 && !loading && analyzer.width == photoWidth;
        // Ends once the key came, or well after the load if it never does.
        if (loaded && ++framesAfterLoad >= 3 && (keyArrived || framesAfterLoad >= 50))
            ofExit(0);
    }

    void draw() override {
        testApp::draw();
        if (!loading) {
            if (framesAfterLoad > 0)
                ++framesDrawnAfterLoad;
            return;
        }
        ++loadingFrames;
        BackBuffer frame;
        // The "bye" text: white bitmap characters in the line that ends 20 pixels above the
        // foot of the window, centred.
        int text = 0;
        int w = frame.getWidth(), h = frame.getHeight();
        for (int y = h - 32; y <= h - 17; ++y)
            for (int x = w / 2 - 40; x < w / 2 + 40; ++x)
                text += frame.at(x, y) == ofColor(255, 255, 255);
        loadingTextPixels = std::max(loadingTextPixels, text);
        if (loadingFrames == 1) {
            if (!action.key)
                raise(SIGTERM);
            else
                press(findWindow(getpid()), action.key);
        }
    }

    void keyPressed(ofKeyEventArgs& args) override {
        if (args.key == action.code) {
            keyArrived = true;
            keyWhileLoading = keyWhileLoading || loading;
        }
        testApp::keyPressed(args);
    }

    void exit() override {
        Melody* current = controller.getCurrentMelody();
        std::string notice;
        ofColor colour;
        info.visible(notice, colour);
        std::printf("loadingFrames=%d text=%d keyArrived=%d keyWhileLoading=%d width=%d "
                    "melodies=%zu currentPlays=%d framesAfter=%d\ninfo line: %s\n",
                    loadingFrames, loadingTextPixels, keyArrived, keyWhileLoading, analyzer.width,
                    analyzer.melodies.size(), current && (current->getPlayingState() & 1),
                    framesDrawnAfterLoad, notice.c_str());
        std::fflush(stdout);
        testApp::exit();
    }

    WhileLoading action;
    int updates = 0;
    int framesAfterLoad = 0;
    int framesDrawnAfterLoad = 0;
    int loadingFrames = 0;
    int loadingTextPixels = 0;
    bool keyArrived = false;
    bool keyWhileLoading = false;
};

struct Seen {
    int loadingFrames = -1, text = -1, keyArrived = -1, keyWhileLoading = -1, width = -1;
    size_t melodies = 0;
    int currentPlays = -1, framesAfter = -1;
    std::string folder;
};

ChildResult runProbe(WhileLoading action, Seen& seen) {
    seen.folder = makeTempFolder(std::string("image=a.png\ntick=20\nmidiout=none\nbye=") +
                                 loadingText + "\n");
    writeShapesPicture(seen.folder + "/a.png");
    writeBigPhoto(seen.folder + "/photo.jpg");
    ChildResult r = runInChild(
        [&] {
            if (chdir(seen.folder.c_str()) != 0)
                endChild(9);
            ofAppGlutWindow window;
            ofSetupOpenGL(&window, 480, 360, OF_WINDOW);
            ofRunApp(new PhotoLoadProbe(action));
        },
        120000);
    size_t at = r.output.find("loadingFrames=");
    if (at != std::string::npos)
        std::sscanf(r.output.c_str() + at,
                    "loadingFrames=%d text=%d keyArrived=%d keyWhileLoading=%d width=%d "
                    "melodies=%zu currentPlays=%d framesAfter=%d",
                    &seen.loadingFrames, &seen.text, &seen.keyArrived, &seen.keyWhileLoading,
                    &seen.width, &seen.melodies, &seen.currentPlays, &seen.framesAfter);
    return r;
}

// The files of the folder whose names begin with prefix.
std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    return names;
}

TEST(PhotoLoad, FramesGoOnWhileItIsAnalysedAndAKeyWaitsForTheNewMelodies) {
    Seen seen;
    ChildResult r = runProbe(pressPlay, seen);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GT(seen.loadingFrames, 0) << "no frame was drawn while the photograph loaded\n"
                                     << r.output;
    EXPECT_GT(seen.text, 20) << "the frames while loading were not the loading frame";
    EXPECT_EQ(seen.width, photoWidth) << r.output;
    EXPECT_GT(seen.melodies, 0u);
    EXPECT_GT(seen.framesAfter, 0) << "no frame was drawn with the new melodies";
    EXPECT_EQ(seen.keyArrived, 1) << r.output;
    EXPECT_EQ(seen.keyWhileLoading, 0) << "the key came before the new melodies";
    EXPECT_EQ(seen.currentPlays, 1) << "the key did not start the new picture's first melody";
    EXPECT_NE(r.output.find("image photo.jpg\n"), std::string::npos) << r.output;
}

// A termination signal while the photograph is analysed: the program closes as always, and
// the picture never comes.
TEST(PhotoLoad, ClosingWhileItIsAnalysedEndsCleanly) {
    Seen seen;
    ChildResult r = runProbe(closeProgram, seen);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GT(seen.loadingFrames, 0) << r.output;
    EXPECT_NE(r.output.find("bye\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("image photo.jpg"), std::string::npos) << r.output;
}

// S pressed while the photograph is analysed would run once the load is done, on the new
// picture's melodies, none of which has a channel: the file would hold the header alone and
// the melodies shown when S was pressed would be lost. The save is refused with a notice.
TEST(PhotoLoad, SavePressedWhileItIsAnalysedIsRefusedWithANotice) {
    Seen seen;
    ChildResult r = runProbe(pressSave, seen);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(seen.keyArrived, 1) << r.output;
    EXPECT_EQ(seen.keyWhileLoading, 0) << r.output;
    for (const std::string& name : filesStartingWith(seen.folder, "melodies-"))
        ADD_FAILURE() << "saved " << name << ":\n" << readTextFile(seen.folder + "/" + name);
    EXPECT_TRUE(filesStartingWith(seen.folder, "routes-").empty());
    EXPECT_NE(r.output.find("info line: not saved: S was pressed while a picture loaded"),
              std::string::npos)
        << r.output;
}
} // namespace
