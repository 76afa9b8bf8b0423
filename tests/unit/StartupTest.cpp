#include "app/testApp.h"
#include "engine/Conditions.h"
#include "engine/Melody.h"
#include "platform/ofFileUtils.h"
#include "platform/ofKeys.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"
#include "support/PseudoTerminal.h"
#include "support/StartedApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {
// Runs the start-up of a program whose working folder holds config and two pictures.
class Startup : public testing::Test {
protected:
    // Ends the program's timing threads before the program object goes, and drops the notes
    // still scheduled: they send through the program's outputs.
    void TearDown() override {
        closeApp(app);
        leaveFolder(previous);
    }

    testApp* start(const std::string& config, const char* argument = "") {
        folder = makeTempFolder(config);
        writeShapesPicture(folder + "/a.png");
        writeShapesPicture(folder + "/b.png");
        previous = enterFolder(folder);
        app = std::make_unique<testApp>(argument);
        testing::internal::CaptureStdout();
        app->setup();
        output = testing::internal::GetCapturedStdout();
        return app.get();
    }

    std::unique_ptr<testApp> app;
    std::string folder, previous, output;
};

TEST_F(Startup, ImageArgumentWinsOverTheImageKey) {
    EXPECT_EQ(start("image=a.png\n", "b.png")->imageName, "b.png");
    EXPECT_NE(output.find("image b.png\n"), std::string::npos) << output;
}

TEST_F(Startup, ImageKeyServesWithoutArgument) {
    start("image=a.png\n");
    EXPECT_EQ(app->imageName, "a.png");
    EXPECT_GT(app->analyzer.melodies.size(), 0u);
    EXPECT_EQ(app->controller.getCurrentMelody(), app->analyzer.melodies.front());
    for (Melody* m : app->analyzer.melodies)
        EXPECT_EQ(m->osc, &app->oscSender);
}

TEST_F(Startup, GeneratorWords) {
    const std::pair<const char*, int> cases[] = {
        {"all", 0}, {"vert", 1}, {"gravity", 2}, {"fancy", 1}, {"", 2}};
    for (const auto& [word, type] : cases) {
        Melody::gtype = 1;
        start(std::string("image=a.png\ngenerator=") + word + "\n");
        EXPECT_EQ(Melody::gtype, type) << word;
        TearDown();
    }
}

TEST_F(Startup, IgnoreListKeepsNumbersInOrder) {
    EXPECT_EQ(start("image=a.png\nignore= 5, ,7,,9\n")->ignoredKeys, (std::vector<int>{5, 7, 9}));
    TearDown();
    EXPECT_EQ(start("image=a.png\n")->ignoredKeys, (std::vector<int>{103, 42, 38, 81, 9, 87}));
}

TEST_F(Startup, ModeLabelFollowsDiscoveryText) {
    EXPECT_EQ(start("image=a.png\n")->modeLabel, nullptr);
    TearDown();
    EXPECT_STREQ(start("image=a.png\ndiscovery=false\n")->modeLabel, "farnolde music groups");
}

// An opened serial port switches the title text, also over the network text; one that does
// not open leaves it alone and the start-up goes on.
TEST_F(Startup, ModeLabelFollowsAnOpenedSerialPort) {
    PseudoTerminal device;
    const std::string com = "com=" + device.devicePath() + "\n";
    const std::pair<std::string, const char*> cases[] = {
        {com, "farnolde sound"},
        {com + "discovery=false\n", "farnolde sound"},
        {"com=/dev/no-such-serial-device\n", nullptr},
    };
    for (const auto& [config, label] : cases) {
        SCOPED_TRACE(config);
        start("image=a.png\n" + config);
        if (label)
            EXPECT_STREQ(app->modeLabel, label);
        else
            EXPECT_EQ(app->modeLabel, nullptr);
        EXPECT_EQ(app->serialSender.isOpen(), label != nullptr);
        bool said =
            output.find("active " + device.devicePath() + " has bits 0\n") != std::string::npos;
        EXPECT_EQ(said, label != nullptr) << output;
        EXPECT_GT(app->analyzer.melodies.size(), 0u);
        TearDown();
    }
}

// The whole road through the running program: a byte from the device sets a rule's bit, the
// paused melody it rules plays, and its notes come back to the device as state bytes.
TEST_F(Startup, SerialByteStartsARuledMelodyThatSetsTheStateByte) {
    PseudoTerminal device;
    std::string config = "image=a.png\ntick=20\ncom=" + device.devicePath() +
                         "\nserialBits=1,1,1,1,1,1,1,1,1,1,1,1\n";
    for (int id = 0; id <= Conditions::maxId; ++id)
        config += "rule" + std::to_string(id) + "=serial 2\n";
    start(config);
    ASSERT_TRUE(app->serialSender.isOpen()) << output;
    {
        std::lock_guard<RecursiveMutex> guard(app->appLock);
        for (Melody* m : app->analyzer.melodies) {
            ASSERT_TRUE(m->paused);
            m->setDest("SERIAL");
        }
    }
    // Paused and without an active rule, nothing plays.
    EXPECT_EQ(device.receive(1, 300), std::vector<uint8_t>{});
    device.send({0x04});
    // Every pitch class sets bit 0: the first note sets it, a later note-off clears it.
    EXPECT_EQ(device.receive(1, 3000), std::vector<uint8_t>{0x01});
    std::vector<uint8_t> next;
    for (int i = 0; i < 16 && next != std::vector<uint8_t>{0x00}; ++i) {
        next = device.receive(1, 3000);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_LE(next[0], 0x01);
    }
    EXPECT_EQ(next, std::vector<uint8_t>{0x00});
    ofxIniSettings none;
    Conditions::init(none);
}

TEST_F(Startup, TempoSettings) {
    start("image=a.png\nbpm=120\ntick=150\n");
    EXPECT_EQ(app->bpm, 120);
    EXPECT_EQ(app->beatPeriod, 500);
    EXPECT_EQ(app->baseTick, 150);
    EXPECT_EQ(app->tick, 150);
    TearDown();
    // A tempo of 0 would divide by zero: it is reported and the default used.
    start("image=a.png\nbpm=0\n");
    EXPECT_EQ(app->bpm, 60);
    EXPECT_EQ(app->beatPeriod, 1000);
    EXPECT_NE(output.find("ignored bpm=0"), std::string::npos) << output;
}

// The tick takes 1..60000 ms, from the settings as from its MIDI control.
TEST_F(Startup, TickOutsideItsRangeIsIgnored) {
    const std::pair<const char*, int> settings[] = {
        {"0", 200}, {"-5", 200}, {"60001", 200}, {"1000000000", 200}, {"1", 1}, {"250", 250}};
    for (const auto& [text, tick] : settings) {
        start(std::string("image=a.png\ntick=") + text + "\n");
        EXPECT_EQ(app->baseTick, tick) << text;
        EXPECT_EQ(app->tick, tick) << text;
        EXPECT_EQ(output.find("ignored tick=") != std::string::npos, tick == 200) << output;
        TearDown();
    }
    // Controller values 0..127 map onto 0..100000 ms (a range the settings no longer give:
    // its top is no tick). The control is tested alone: the timing threads, which read the
    // tick, go first.
    start("image=a.png\ntickCh=7\n");
    app->tickControl.max = 100000;
    delete mp;
    mp = nullptr;
    delete dp;
    dp = nullptr;
    const std::pair<int, int> controls[] = {{64, 50393}, {127, 50393}, {0, 50393}, {1, 787}};
    for (const auto& [value, tick] : controls) {
        ofxMidiMessage message;
        message.control = 7;
        message.value = value;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(app->tickControl.handle(message));
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(app->baseTick, tick) << value;
        EXPECT_EQ(printed.rfind("ignored tick=", 0) == 0, value == 0 || value == 127) << printed;
    }
}

// The bundled set's tempo and tick lie within the ranges its keys give them, so the keys that
// step them by 5 move them by 5 each way.
TEST_F(Startup, BundledValuesLieWithinTheirRangesAndStepByFive) {
    start(readTextFile(std::string(TE_DATA_DIR) + "/config.ini") + "stored=\n");
    for (MidiControl* control : {&app->bpmControl, &app->tickControl}) {
        SCOPED_TRACE(control->name);
        ASSERT_TRUE(app->settings.has(control->name));
        int value = app->settings.get(control->name, 0);
        EXPECT_GE(value, control->min);
        EXPECT_LE(value, control->max);
    }
    const int bpm = app->bpm, tick = app->baseTick;
    const struct {
        int key, bpm, tick;
    } steps[] = {{OF_KEY_F9, bpm, tick + 5}, {OF_KEY_F8, bpm, tick},
                 {OF_KEY_F8, bpm, tick - 5}, {OF_KEY_F7, bpm + 5, tick - 5},
                 {OF_KEY_F6, bpm, tick - 5}, {OF_KEY_F6, bpm - 5, tick - 5}};
    testing::internal::CaptureStdout();
    for (const auto& step : steps) {
        app->keyPressed(step.key);
        EXPECT_EQ(app->bpm, step.bpm) << step.key;
        EXPECT_EQ(app->baseTick, step.tick) << step.key;
    }
    testing::internal::GetCapturedStdout();
}

// A sample folder that is not there is said on the info line, with where it was looked for.
TEST_F(Startup, MissingSampleFolderIsShown) {
    start("image=a.png\nsampledirs=no-such-samples\n");
    std::string shown;
    ofColor colour;
    ASSERT_TRUE(app->info.visible(shown, colour));
    EXPECT_EQ(shown,
              "sample folder no-such-samples is missing (" + ofToDataPath("no-such-samples") + ")");
    EXPECT_EQ(colour, ofColor::red);
    EXPECT_NE(output.find("sample folder no-such-samples is missing"), std::string::npos) << output;
}

TEST(ImageRect, AspectAndStatusBand) {
    struct Case {
        float w, h;
        int imageW, imageH;
        bool aspect, closing;
        ofRectangle expected;
    };
    const Case cases[] = {
        {1000, 500, 400, 400, true, false, {251, 1, 498, 498}},    // wider window: full height
        {500, 1000, 400, 200, true, false, {1, 375.5f, 498, 249}}, // taller window: full width
        {800, 600, 400, 300, false, false, {0, 40, 800, 560}},     // status band on top
        {800, 600, 400, 300, false, true, {0, 0, 800, 600}},       // closing: whole window
        {0, 0, 400, 300, true, false, {0, 40, 0, -40}},            // zero-size window
        {800, 600, 0, 0, true, false, {0, 40, 800, 560}},          // no picture yet
    };
    for (const Case& c : cases) {
        ofRectangle r = testApp::imageRect(c.w, c.h, c.imageW, c.imageH, c.aspect, c.closing);
        EXPECT_EQ(r, c.expected) << c.w << "x" << c.h << " " << r.x << "," << r.y << " " << r.width
                                 << "x" << r.height;
    }
}
} // namespace
