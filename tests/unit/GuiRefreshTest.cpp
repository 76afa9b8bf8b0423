/*
 * Tests that the panels show the current melody and the program's state, and that the instruments
 * and playing panels are built, rebuilt or removed as melodies change. A key press or another
 * thread only queues a request through updateGui, updateInstruments or toggleVisible, and nothing
 * changes until applyUpdate runs it on the next frame. The fixture shows the panels first, because
 * while they are hidden a refresh is held back as dirty and only runs when they are shown again.
 * Its frame helper stands for one such frame.
 */
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/Scale.h"
#include "playback/MidiOut.h"
#include "support/HeadlessApp.h"

#include <string>
#include <thread>
#include <vector>

// The panels brought up to date with the current melody and the program, and the panels
// rebuilt as the melodies change.
namespace {

// Gives the name of the active entry, or an empty string when the list is null or has no active
// entry, so a missing list and an unmarked list compare the same.
std::string marked(const ofxUIRadio* list) {
    const ofxUIToggle* entry = list ? list->getActive() : nullptr;
    return entry ? entry->getName() : "";
}

// Gives the entry names in list order. The list must not be null.
std::vector<std::string> entries(const ofxUIRadio* list) {
    std::vector<std::string> names;
    for (const ofxUIToggle* t : list->getToggles())
        names.push_back(t->getName());
    return names;
}

// SetUp needs at least two melodies so that other() can return one. It shows the panels so that a
// refresh runs at once instead of staying dirty.
class GuiRefresh : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        ASSERT_GE(app->analyzer.melodies.size(), 2u);
        gui().toggleVisible();
    }
    Gui& gui() { return app->gui; }
    // What a key press asks for, as the next frame carries it out.
    void frame(bool rebuildPlaying = true) {
        // applyUpdate returns true only when it had a queued request to run, as the final check of
        // the cross-thread test shows. The check here makes sure updateGui really queued one.
        gui().updateGui(rebuildPlaying);
        EXPECT_TRUE(gui().applyUpdate());
    }
    // A melody other than the current one.
    Melody* other() {
        // Returns the first melody in the analyzer's list that is not the fixture's current
        // melody.
        for (Melody* m : app->analyzer.melodies)
            if (m != melody)
                return m;
        return nullptr;
    }
};

TEST_F(GuiRefresh, TogglesSlidersAndCaptionsFollowTheMelody) {
    struct Case {
        bool paused, reverse, appPaused;
        int ccFlags, volume, echo, quality, hits;
        float dynamic, legato;
        const char *dest, *chord;
        // Expected captions of PLAY, REVERSE and PAUSE; whether ECHO shows.
        const char *play, *reverseCaption, *pauseCaption;
        bool echoShown;
    };
    // The second case sets each state the opposite way from the first, so every toggle, caption
    // and slider has to change between the two frames.
    const Case cases[] = {
        {false, false, false, 16, -20, 3, 70, 2, 0.25f, 1.5f, "OSC", "None", "PAUSE", "BACK",
         "PAUSE", true},
        {true, true, true, 0, 100, 0, 10, 0, 1.0f, 0.5f, "AUDIO", "Up", "PLAY", "FORTH", "CONTINUE",
         false},
    };
    for (const Case& c : cases) {
        melody->paused = c.paused;
        melody->reverse = c.reverse;
        app->paused = c.appPaused;
        melody->ccFlags = c.ccFlags;
        melody->veloOffset = c.volume;
        melody->echo = c.echo;
        melody->quality = c.quality;
        melody->dynamic = c.dynamic;
        melody->legato = c.legato;
        melody->setDest(c.dest);
        melody->setChord(c.chord);
        // The drum hit count is set through setValue under drumCountId rather than on a melody
        // field.
        app->setValue(drumCountId, static_cast<float>(c.hits), melody->id, false);
        // The tempo is derived from the volume so each case gets its own value: 90 - 20 = 70 in
        // the first case and 90 + 100 = 190 in the second.
        app->bpm = 90 + c.volume;
        app->baseTick = 120;
        app->alpha = 33;
        frame();
        std::string name = c.dest;
        EXPECT_EQ(gui().playToggle->getValue(), !c.paused) << name;
        EXPECT_EQ(gui().playToggle->getLabel(), c.play) << name;
        EXPECT_EQ(gui().reverseToggle->getValue(), c.reverse) << name;
        EXPECT_EQ(gui().reverseToggle->getLabel(), c.reverseCaption) << name;
        EXPECT_EQ(gui().pauseToggle->getValue(), c.appPaused) << name;
        EXPECT_EQ(gui().pauseToggle->getLabel(), c.pauseCaption) << name;
        // Bit 16 of ccFlags drives the MUTE toggle: ccFlags 16 turns it on and 0 turns it off.
        EXPECT_EQ(gui().muteToggle->getValue(), (c.ccFlags & 16) != 0) << name;
        EXPECT_FALSE(gui().soloToggle->getValue()) << name;
        EXPECT_EQ(gui().volumeSlider->getValue(), c.volume) << name;
        EXPECT_EQ(gui().echoSlider->getValue(), c.echo) << name;
        EXPECT_EQ(gui().qualitySlider->getValue(), c.quality) << name;
        EXPECT_EQ(gui().dynamicSlider->getValue(), c.dynamic) << name;
        EXPECT_EQ(gui().durationSlider->getValue(), c.legato) << name;
        EXPECT_EQ(gui().drumSlider->getValue(), c.hits) << name;
        EXPECT_EQ(gui().bpmSlider->getValue(), 90 + c.volume) << name;
        EXPECT_EQ(gui().tickSlider->getValue(), 120) << name;
        EXPECT_EQ(gui().alphaSlider->getValue(), 33) << name;
        EXPECT_EQ(gui().echoSlider->isVisible(), c.echoShown) << name;
        EXPECT_EQ(marked(gui().destinationRadio), c.dest);
        EXPECT_EQ(marked(gui().chordRadio), c.chord);
        EXPECT_EQ(gui().melodyLabel->getLabel(), "MELODY " + std::to_string(melody->id));
        // No MIDI output here, so no controller captions: the four MIDI CC toggles hide.
        for (const ofxUILabelToggle* t :
             {gui().envelopeToggle, gui().velocityToggle, gui().noteToggle, gui().trackToggle})
            EXPECT_FALSE(t->isVisible()) << t->getName();
    }
    // Each frame refreshed visible panels, so no refresh is left pending.
    EXPECT_FALSE(gui().dirty);
}

TEST_F(GuiRefresh, DrumTypeOutsideTheListMarksNone) {
    ASSERT_GE(DrumKit::numDrumTypes, 2);
    app->setValue(drumCountId, 1, melody->id, false);
    const int last = DrumKit::numDrumTypes - 1;
    struct Case {
        int typeIndex, markedEntry;
    };
    // Indexes at both ends of the drum list mark that entry, and one step past either end marks
    // nothing.
    const Case cases[] = {{0, 0}, {last, last}, {DrumKit::numDrumTypes, -1}, {-1, -1}, {1, 1}};
    for (const Case& c : cases) {
        melody->drumState->typeIndex = c.typeIndex;
        frame(false);
        std::string want =
            c.markedEntry < 0 ? "" : gui().drumsRadio->getToggles()[c.markedEntry]->getName();
        EXPECT_EQ(marked(gui().drumsRadio), want) << c.typeIndex;
    }
}

TEST_F(GuiRefresh, ChordListOnlyWithTwelveNotes) {
    // The chord list shows only when the scale has 12 or 0 notes. With 19 or 7 notes it is hidden.
    const std::pair<int, bool> cases[] = {{19, false}, {12, true}, {0, true}, {7, false}};
    for (const auto& [notes, shown] : cases) {
        Scale::m_NumNotes = notes;
        frame(false);
        EXPECT_EQ(gui().chordRadio->isVisible(), shown) << notes;
    }
}

TEST_F(GuiRefresh, InstrumentsPanelFollowsTheDestination) {
    melody->setDest("MIDI");
    // Only queued: the panel does not exist until the next frame runs the request.
    gui().updateInstruments(melody);
    EXPECT_EQ(gui().instrumentsCanvas, nullptr);
    frame();
    ASSERT_NE(gui().instrumentsRadio, nullptr);
    EXPECT_EQ(gui().instrumentsRadio->getName(), "INSTRUMENTS");
    std::vector<std::string> names = entries(gui().instrumentsRadio);
    // The list has the OSC entry first, then one entry per key from 1 to 9 and A to G: index 10 is
    // A and index 16 is G.
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names[0], "0 {OSC}");
    EXPECT_EQ(names[10].substr(0, 2), "A ");
    EXPECT_EQ(names[16].substr(0, 2), "G ");
    const ofRectangle& panel = gui().instrumentsCanvas->getRect();
    const ofRectangle& sound = gui().soundCanvas->getRect();
    // The panel sits at x 200, directly under the sound panel.
    EXPECT_EQ(panel.x, 200);
    EXPECT_EQ(panel.y, sound.y + sound.height);
    EXPECT_TRUE(gui().instrumentsCanvas->isVisible());

    // The channel number's port must be the selected one; its low byte 0 is the OSC entry.
    struct Case {
        int channel, selected;
        const char* key;
    };
    // A channel is marked only when its port byte matches MidiOut::selected. For example, 0x103
    // with port 1 selected marks entry "3", but with port 0 selected it marks nothing. A low byte
    // of 0 marks the OSC entry, and -1 marks nothing.
    const Case cases[] = {{0x103, 1, "3"}, {0x103, 0, ""}, {0x100, 1, "0"}, {0x00b, 0, "B"},
                          {0x010, 0, "G"}, {-1, 0, ""},    {0x011, 0, "1"}};
    for (const Case& c : cases) {
        MidiOut::selected = c.selected;
        melody->instrument = c.channel;
        frame(false);
        EXPECT_EQ(marked(gui().instrumentsRadio).substr(0, 1), c.key) << c.channel;
    }

    // The OSC destination removes both the instruments panel and its list.
    melody->setDest("OSC");
    gui().updateInstruments(melody);
    frame();
    EXPECT_EQ(gui().instrumentsCanvas, nullptr);
    EXPECT_EQ(gui().instrumentsRadio, nullptr);

    // The AUDIO destination rebuilds the list as SAMPLES, with one entry per sampler name in the
    // sampler's order.
    melody->setDest("AUDIO");
    gui().updateInstruments(melody);
    frame();
    ASSERT_NE(gui().instrumentsRadio, nullptr);
    EXPECT_EQ(gui().instrumentsRadio->getName(), "SAMPLES");
    EXPECT_EQ(entries(gui().instrumentsRadio), app->sampler.getNames());
}

TEST_F(GuiRefresh, PlayingPanelListsPlayingAndDrummingMelodies) {
    for (Melody* m : app->analyzer.melodies)
        m->paused = true;
    // With every melody paused there is no playing panel, either before or after a frame.
    EXPECT_EQ(gui().playingCanvas, nullptr);
    frame();
    EXPECT_EQ(gui().playingCanvas, nullptr);

    Melody* drummer = other();
    melody->id = 3;
    melody->paused = false;
    drummer->id = 12;
    app->setValue(drumCountId, 2, drummer->id, false);
    app->controller.solo = drummer;
    frame();
    ASSERT_NE(gui().playingCanvas, nullptr);
    EXPECT_EQ(entries(gui().playingRadio),
              std::vector<std::string>{std::string(" 3 ") + melody->instrInfo()});
    EXPECT_EQ(entries(gui().drummingRadio),
              std::vector<std::string>{std::string("12*") + drummer->drumInfo()});
    // The melody at the list position is marked; the drummer is held, not selected.
    EXPECT_EQ(marked(gui().playingRadio), entries(gui().playingRadio)[0]);
    EXPECT_EQ(marked(gui().drummingRadio), "");
    EXPECT_TRUE(gui().soloToggle->getValue());
    const ofRectangle& panel = gui().playingCanvas->getRect();
    const ofRectangle& global = gui().globalCanvas->getRect();
    EXPECT_EQ(panel.x, global.x);
    EXPECT_EQ(panel.y, global.y + global.height);

    // A marked melody that does not play is listed too; with no drummer the list goes.
    app->controller.solo = nullptr;
    app->setValue(drumCountId, 0, drummer->id, false);
    drummer->marked = true;
    frame();
    EXPECT_EQ(entries(gui().playingRadio).size(), 2u);
    EXPECT_EQ(gui().drummingRadio, nullptr);
    // Without rebuildPlaying the panel stays as it was.
    melody->paused = true;
    drummer->marked = false;
    // frame(false) skips the playing panel rebuild, so it keeps both entries. frame(true) then
    // removes the panel, because nothing plays or is marked.
    frame(false);
    EXPECT_EQ(entries(gui().playingRadio).size(), 2u);
    frame(true);
    EXPECT_EQ(gui().playingCanvas, nullptr);
    EXPECT_EQ(gui().playingRadio, nullptr);
}

TEST_F(GuiRefresh, HiddenPanelsRefreshWhenShownPlayingPanelIncluded) {
    melody->paused = false;
    // While the panels are hidden, the frame only sets dirty. Showing them again refreshes them at
    // once, with no further frame needed, and builds the playing panel.
    gui().toggleVisible();
    frame();
    EXPECT_TRUE(gui().dirty);
    EXPECT_EQ(gui().playingCanvas, nullptr);
    EXPECT_NE(gui().playToggle->getLabel(), "PAUSE");
    gui().toggleVisible();
    EXPECT_FALSE(gui().dirty);
    EXPECT_EQ(gui().playToggle->getLabel(), "PAUSE");
    ASSERT_NE(gui().playingCanvas, nullptr);
    EXPECT_TRUE(gui().playingCanvas->isVisible());
    // The dynamic panels hide and show with the others.
    gui().toggleVisible();
    EXPECT_FALSE(gui().playingCanvas->isVisible());
}

TEST_F(GuiRefresh, RequestsFromAnotherThreadTakeEffectAtTheNextFrame) {
    melody->paused = false;
    melody->setDest("MIDI");
    // All three requests come from another thread, so each one, the toggle included, waits for
    // this thread's next applyUpdate.
    std::thread input([&] {
        gui().updateGui(true);
        gui().updateInstruments(melody);
        gui().toggleVisible();
    });
    input.join();
    EXPECT_EQ(gui().instrumentsCanvas, nullptr);
    EXPECT_EQ(gui().playingCanvas, nullptr);
    EXPECT_TRUE(gui().isMelodyPanelVisible());
    EXPECT_NE(gui().playToggle->getLabel(), "PAUSE");
    EXPECT_TRUE(gui().applyUpdate());
    // The panels were hidden by the other thread's toggle when the refresh came: it waits.
    EXPECT_FALSE(gui().isMelodyPanelVisible());
    EXPECT_TRUE(gui().dirty);
    ASSERT_NE(gui().instrumentsCanvas, nullptr);
    EXPECT_FALSE(gui().instrumentsCanvas->isVisible());
    // The second toggle is queued as well, and the next frame both shows the panels and runs the
    // held refresh.
    std::thread again([&] { gui().toggleVisible(); });
    again.join();
    EXPECT_FALSE(gui().isMelodyPanelVisible());
    gui().applyUpdate();
    EXPECT_TRUE(gui().isMelodyPanelVisible());
    EXPECT_TRUE(gui().instrumentsCanvas->isVisible());
    EXPECT_EQ(gui().playToggle->getLabel(), "PAUSE");
    ASSERT_NE(gui().playingCanvas, nullptr);
    // Nothing is left queued, so applyUpdate reports false.
    EXPECT_FALSE(gui().applyUpdate());
}

// The Gui has no panels yet: the instruments request is dropped without building anything, while
// the refresh request still counts as work and is left pending as dirty.
TEST(GuiRefreshBeforeInit, InstrumentsRequestBeforeThePanelsIsDropped) {
    Gui gui;
    gui.updateInstruments(nullptr);
    gui.updateGui(true);
    EXPECT_TRUE(gui.applyUpdate());
    EXPECT_EQ(gui.instrumentsCanvas, nullptr);
    EXPECT_TRUE(gui.dirty);
}
} // namespace
