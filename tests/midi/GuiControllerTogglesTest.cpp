#include "engine/Melody.h"
#include "platform/ofxUIPanelList.h"
#include "playback/MidiOut.h"
#include "support/HeadlessApp.h"
#include "support/JackTestPort.h"

#include <string>
#include <vector>

// The melody panel's MIDI CC toggles with two MIDI output ports whose controller lists name
// them: captions from the lists of the current melody's port, hidden where its port has no
// list, on and off with the melody's flags, and a click toggles the flag through its key.
namespace {

// Sent last on port 0, so everything sent before it has arrived once it has.
const MidiBytes sentinel = {0xBF, 119, 119};

class GuiControllerToggles : public HeadlessApp {
protected:
    // Port 0 names envelope, velocity and note controllers (the note list without a label);
    // port 1 a track list, and a velocity list whose label is empty.
    std::string config() const override {
        return "image=a.png\nmidiout=" + a.name() +
               "\nmidioutenve=22:Filter\nmidioutvelo=20,21:Mix\nmidioutnote=23\nmidiout1=" +
               b.name() + "\nmidiout1track=30:Track\nmidiout1velo=7:\n";
    }
    void SetUp() override {
        HeadlessApp::SetUp();
        ASSERT_EQ(MidiOut::num, 2);
        ASSERT_GE(app->analyzer.melodies.size(), 2u);
        gui().toggleVisible();
    }
    void TearDown() override {
        app->controller.solo = nullptr;
        HeadlessApp::TearDown();
    }
    Gui& gui() { return app->gui; }
    std::vector<ofxUILabelToggle*> toggles() {
        return {gui().envelopeToggle, gui().velocityToggle, gui().noteToggle, gui().trackToggle};
    }
    // What a key press asks for, as the next frame carries it out.
    void frame() {
        gui().updateGui(false);
        ASSERT_TRUE(gui().applyUpdate());
    }
    void click(const ofxUIWidget* widget) {
        ofVec3f c = widget->getRect().getCenter();
        ofxUIPanelList::mousePressed(c.x, c.y, 0);
        ofxUIPanelList::mouseReleased(c.x, c.y, 0);
    }
    // The messages that reached port 0 since the last call.
    std::vector<MidiBytes> receivedOnPortZero() {
        MidiOut::midis[0]->sendControlChange(16, 119, 119);
        return a.receiveUntil(sentinel);
    }
    Melody* other() {
        for (Melody* m : app->analyzer.melodies)
            if (m != melody)
                return m;
        return nullptr;
    }

    JackTestPort a{"cca"}, b{"ccb"};
};

TEST_F(GuiControllerToggles, CaptionsFromThePortOfTheMelodyOnWithItsFlags) {
    struct Case {
        const char* name;
        int channel, ccFlags;
        // Envelope, velocity, note and track: the caption, empty when hidden, and on or off.
        std::string captions[4];
        bool on[4];
    };
    const Case cases[] = {
        {"port 0: three lists, no track list",
         0x003,
         4 | 1,
         {"L: Filter", "V: Mix", "N: 23", ""},
         {true, true, false, false}},
        {"the same port, the other flags",
         0x003,
         2 | 8,
         {"L: Filter", "V: Mix", "N: 23", ""},
         {false, false, true, false}},
        {"port 1: the track list; an empty label hides",
         0x10A,
         15,
         {"", "", "", "K: Track"},
         {false, false, false, true}},
        {"port 2 of two is port 0", 0x205, 0, {"L: Filter", "V: Mix", "N: 23", ""}, {}},
        {"channel number 0: no controllers", 0, 15, {"", "", "", ""}, {}},
        {"unset channel: no controllers", -1, 15, {"", "", "", ""}, {}},
        {"port 1 again", 0x101, 8, {"", "", "", "K: Track"}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        melody->instrument = c.channel;
        melody->ccFlags = c.ccFlags;
        frame();
        for (int i = 0; i < 4; ++i) {
            const ofxUILabelToggle* t = toggles()[i];
            EXPECT_EQ(t->isVisible(), !c.captions[i].empty()) << c.name << ": " << t->getName();
            if (c.captions[i].empty())
                continue;
            EXPECT_EQ(t->getLabel(), c.captions[i]) << c.name;
            EXPECT_EQ(t->getValue(), c.on[i]) << c.name << ": " << t->getLabel();
        }
    }
}

// While a melody is held, the toggles show the held melody; a click presses the key as typed,
// and typed keys act on the selected melody, whatever the panels show.
TEST_F(GuiControllerToggles, HeldMelodyShownClickActsAsTheTypedKey) {
    melody->instrument = 0x003;
    melody->ccFlags = 0;
    other()->instrument = 0x102;
    other()->ccFlags = 8;
    app->controller.solo = other();
    frame();
    EXPECT_FALSE(gui().envelopeToggle->isVisible());
    EXPECT_TRUE(gui().trackToggle->isVisible());
    EXPECT_EQ(gui().trackToggle->getLabel(), "K: Track");
    EXPECT_TRUE(gui().trackToggle->getValue());

    click(gui().trackToggle);
    EXPECT_EQ(melody->ccFlags, 8);
    EXPECT_EQ(other()->ccFlags, 8);
    const std::string held = std::to_string(other()->id);
    EXPECT_EQ(mirrored.calls, (std::vector<std::string>{"key 75 " + held, "select " + held}));
    frame();
    EXPECT_TRUE(gui().trackToggle->getValue());
}

TEST_F(GuiControllerToggles, ClickTogglesTheFlagThroughItsKeyAndSendsNoMidi) {
    melody->instrument = 0x003;
    melody->ccFlags = 16;
    other()->ccFlags = 0;
    frame();
    receivedOnPortZero();
    struct Case {
        ofxUILabelToggle* toggle;
        int key, bit;
    };
    const Case cases[] = {
        {gui().envelopeToggle, 'L', 4}, {gui().velocityToggle, 'V', 1}, {gui().noteToggle, 'N', 2}};
    const std::string id = " " + std::to_string(melody->id);
    for (const Case& c : cases) {
        for (bool on : {true, false}) {
            mirrored.calls.clear();
            recorded.peers.calls.clear();
            click(c.toggle);
            EXPECT_EQ(melody->ccFlags, 16 | (on ? c.bit : 0)) << c.toggle->getLabel();
            // The key goes on to the melody's key commands: a select follows it.
            EXPECT_EQ(mirrored.calls, (std::vector<std::string>{"key " + std::to_string(c.key) + id,
                                                                "select" + id}));
            EXPECT_EQ(recorded.peers.calls,
                      std::vector<std::string>{"key " + std::to_string(c.key)});
            frame();
            EXPECT_EQ(c.toggle->getValue(), on) << c.toggle->getLabel();
        }
    }
    // The hidden track toggle takes no click.
    mirrored.calls.clear();
    click(gui().trackToggle);
    EXPECT_TRUE(mirrored.calls.empty());
    EXPECT_EQ(melody->ccFlags, 16);
    EXPECT_EQ(other()->ccFlags, 0);
    // The flags only choose what the next notes send.
    EXPECT_EQ(receivedOnPortZero(), std::vector<MidiBytes>{});
}
} // namespace
