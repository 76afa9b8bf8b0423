/*
 * Tests the 'O' key, which writes tconfig.ini into the working folder for remote control over OSC.
 * Three cases are covered: a successful write with the image name cleaned, a target path that
 * cannot be written, and refusal when no OSC listening port is set. Each case reads the message
 * the key leaves on the info line through `shown`. The fixture's config() override supplies the
 * settings the app starts with.
 */
#include "remote/Replicator.h"
#include "support/HeadlessApp.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {
namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Shown {
    std::string text;
    ofColor color;
};

Shown shown(testApp& app) {
    Shown s;
    // A hidden info line yields empty text, so it compares as "nothing shown".
    if (!app.info.visible(s.text, s.color))
        s.text.clear();
    return s;
}

// A program listening for OSC, with three drum types and no MIDI output.
class TecConfig : public HeadlessApp {
protected:
    std::string config() const override {
        return "image=a.png\noscListen=39217\ndrumkit=35,38,49\n";
    }
};

TEST_F(TecConfig, KeyOWritesTheFileWithCleanedNames) {
    // The name holds a tab, byte 0x01 and DEL; the expected "a b c .png" shows each replaced by a
    // space.
    app->imageName = std::string("a\tb\x01") + "c\x7f.png";
    app->keyPressed('O');

    Shown s = shown(*app);
    EXPECT_EQ(s.text, "the TE Control configuration has been saved.");
    EXPECT_EQ(s.color, ofColor::gray);
    std::string text = readText("tconfig.ini");
    std::smatch routes;
    // The routes line carries an 8-digit and a 6-digit time stamp, so it is matched by pattern.
    // The rest of the file is compared exactly after the match.
    ASSERT_TRUE(std::regex_search(text, routes, std::regex(R"(^routes=routes-\d{8}-\d{6}\.txt\n)")))
        << text;
    EXPECT_EQ(text.substr(routes.length()),
              "image=a b c .png\n"
              "chords=None,Up,Down,Random\n"
              "dests=MIDI,OSC,MIDI+OSC,SERIAL,AUDIO\n"
              "# All possible drum types, see "
              "https://en.wikipedia.org/wiki/General_MIDI#Percussion\n"
              "drumkit=35,38,49\n"
              "# midi devices\n"
              "midis=\n"
              "# All instruments are listed here "
              "https://en.wikipedia.org/wiki/General_MIDI#Program_change_events\n"
              "# OSC host and port\n"
              "remote=" +
                  Replicator::getThisIp() +
                  "\n"
                  "oscPort=39217\n"
                  "discovery=true\n");
}

TEST_F(TecConfig, FileThatCannotBeWrittenIsShownAsAFailure) {
    // A non-empty directory named tconfig.ini blocks writing the file.
    fs::create_directory("tconfig.ini");
    std::ofstream("tconfig.ini/keep") << "x";
    app->keyPressed('O');

    Shown s = shown(*app);
    EXPECT_EQ(s.text, "cannot write tconfig.ini");
    EXPECT_EQ(s.color, ofColor::red);
    EXPECT_TRUE(fs::is_directory("tconfig.ini"));
    // No sibling whose name starts "tconfig.ini." may be left behind after the failed write.
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("tconfig.ini.", 0), std::string::npos)
            << entry.path();
}

// Without an OSC listening port nothing is written and the refusal is shown in aqua.
using TecConfigWithoutOsc = HeadlessApp;

TEST_F(TecConfigWithoutOsc, KeyOIsRefused) {
    app->keyPressed('O');

    Shown s = shown(*app);
    EXPECT_EQ(s.text, "the TE is not configured for remote control.");
    EXPECT_EQ(s.color, ofColor::aqua);
    EXPECT_FALSE(fs::exists("tconfig.ini"));
    // A refusal also creates no routes- file.
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("routes-", 0), std::string::npos)
            << entry.path();
}
} // namespace
