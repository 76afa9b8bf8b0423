#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "gui/Gui.h"
#include "platform/ofImage.h"
#include "platform/ofxIniSettings.h"
#include "support/ChildProcess.h"
#include "support/OscTestReceiver.h"
#include "support/ProgramWindow.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The file pickers of the real program, used with the keyboard and the mouse.
namespace {

// The window point of the first entry of a picker over the folder, measured with the same
// widgets the program builds.
ofVec3f firstEntry(const std::string& folder, const std::string& title,
                   const std::string& extension, const std::string& prefix) {
    ofxUICanvas panel(0, 40, 300, 800);
    Gui gui;
    ofxUIRadio* files = gui.addFilesRadio(&panel, folder, title, extension, prefix);
    EXPECT_NE(files, nullptr) << folder;
    return files ? files->getToggles()[0]->getRect().getCenter() : ofVec3f();
}

// The id of a melody that the program finds on the big circle of the folder's shapes picture
// with the folder's settings; -1 when there is none.
int circleMelody(const std::string& folder) {
    ofxIniSettings settings;
    ofImage picture;
    if (!settings.load(folder + "/config.ini") || !picture.loadImage(folder + "/shapes.png"))
        return -1;
    Analyzer analyzer;
    analyzer.init(settings);
    analyzer.analyze(picture);
    for (const Melody* m : analyzer.melodies)
        if (m->center.distance(ofVec3f(260, 180, 0)) < 5)
            return m->id;
    return -1;
}

// '*' shows the pictures of the program's data folder, and a click on one loads it.
TEST(PickerClick, StarKeyThenAClickOnAPictureLoadsIt) {
    ofVec3f entry = firstEntry((std::filesystem::path(TE_BINARY).parent_path() / "data").string(),
                               "IMAGES", "jpg", "");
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

// '&' shows the melodies files of the working folder, and a click on one restores
// it: its only line makes the big circle's melody play on OSC.
TEST(PickerClick, AmpersandThenAClickOnAMelodiesFileRestoresIt) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(
        "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    writeShapesPicture(folder + "/shapes.png");
    int circle = circleMelody(folder);
    ASSERT_GE(circle, 0);
    const std::string name = "melodies-circle.txt";
    std::ofstream(folder + "/" + name) << circle << "=?dest=OSC;playing=1;\n";
    ofVec3f entry = firstEntry(folder, "MELODY SETTINGS (&)", "txt", "melodies");
    bool restored = false;
    ChildResult r = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
        ProgramWindow window = openWindow(receiver, pid);
        ASSERT_GT(window.width, 0);
        press(window.id, "ampersand");
        window.clickWindowPoint(entry.x, entry.y);
        // Nothing played before: the first notes on OSC come from the restore.
        std::vector<ReceivedOsc> seen;
        while (!restored && awaitNoteOn(receiver, seen))
            restored = seen.back().numbers.at(0) == circle;
        press(window.id, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(restored) << r.output;
    EXPECT_NE(r.output.find("restoring melodies from " + name + "\n"), std::string::npos)
        << r.output;
}

} // namespace
