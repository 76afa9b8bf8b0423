#include "gui/Gui.h"
#include "support/ChildProcess.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

// The images picker of the real program, used with the keyboard and the mouse: '*' shows the
// pictures of the program's data folder, and a click on one loads it.
namespace {

// The window point of the first entry of the images picker over the program's data folder,
// measured with the same widgets the program builds.
ofVec3f firstPictureEntry() {
    std::string data = (std::filesystem::path(TE_BINARY).parent_path() / "data").string();
    ofxUICanvas panel(0, 40, 300, 800);
    Gui gui;
    ofxUIRadio* files = gui.addFilesRadio(&panel, data, "IMAGES", "jpg", "");
    EXPECT_NE(files, nullptr) << data;
    return files ? files->getToggles()[0]->getRect().getCenter() : ofVec3f();
}

TEST(PickerClick, StarKeyThenAClickOnAPictureLoadsIt) {
    ofVec3f entry = firstPictureEntry();
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(
        "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    ReceivedOsc loaded;
    ChildResult r = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
        ReceivedOsc start;
        ASSERT_TRUE(receiver.receive(start, 30000));
        ASSERT_EQ(start.texts, std::vector<std::string>{"shapes.png"});
        std::string window = findWindow(pid);
        ASSERT_FALSE(window.empty());
        // The window may still change its size while it takes the screen: tried again until
        // the picture loads.
        for (int attempt = 0; attempt < 10 && loaded.address.empty(); ++attempt) {
            press(window, "asterisk");
            std::string click = "xdotool mousemove --window " + window + " " +
                                std::to_string(std::lround(entry.x)) + " " +
                                std::to_string(std::lround(entry.y)) + " click 1";
            EXPECT_EQ(std::system(click.c_str()), 0) << click;
            ReceivedOsc message;
            while (receiver.receive(message, 2000))
                if (message.address == "/te/start") {
                    loaded = message;
                    break;
                }
        }
        press(window, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(loaded.texts, std::vector<std::string>{"image1.jpg"}) << r.output;
    EXPECT_NE(r.output.find("image image1.jpg\n"), std::string::npos) << r.output;
}

} // namespace
