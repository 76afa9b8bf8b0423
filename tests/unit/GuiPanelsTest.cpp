/*
 * Tests that drive a started, windowless program's control panels. Each panel's widgets are read
 * back as one text line apiece through tree and kindText and compared with expected lists, and
 * clicks are sent through ofxUIPanelList at widget centres. The GuiEvents fixture shows the panels
 * and empties the recorded calls in SetUp, so each case compares only the calls that its own
 * clicks or slider changes produced. Several tests rely on updateGui only asking for a refresh,
 * which applyUpdate then carries out; lists such as PLAYING, DRUMMING and INSTRUMENTS appear only
 * after that second step.
 */
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxUIPanelList.h"
#include "playback/MidiOut.h"
#include "support/HeadlessApp.h"
#include "support/SoundFiles.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The control panels of a started program without a window: which widgets each panel holds,
// what shows them, and which points they take.
namespace {

// Maps a widget kind to the word used in the expected lines. A plain toggle is a list entry, so it
// reads "entry", and a labelled toggle reads "toggle". Any kind not listed falls to "panel".
std::string kindText(ofxUIWidgetKind kind) {
    switch (kind) {
    case ofxUIWidgetKind::label:
        return "label";
    case ofxUIWidgetKind::labelButton:
        return "button";
    case ofxUIWidgetKind::toggle:
        return "entry";
    case ofxUIWidgetKind::labelToggle:
        return "toggle";
    case ofxUIWidgetKind::imageToggle:
        return "image";
    case ofxUIWidgetKind::radio:
        return "list";
    case ofxUIWidgetKind::spacer:
        return "spacer";
    case ofxUIWidgetKind::minimalSlider:
        return "slider";
    default:
        return "panel";
    }
}

// One line per widget: its kind and caption; a list adds its entries, a slider its range,
// value and decimals, a spacer its size.
std::vector<std::string> tree(const ofxUICanvas* panel) {
    std::vector<std::string> lines;
    for (const ofxUIWidget* w : panel->getWidgets()) {
        std::string line = kindText(w->getKind()) + " " + w->getLabel();
        // Slider bounds are cut to whole numbers, but the value comes from getValueText, so the
        // slider's own decimals show: "0..1 = 0.50" for DYNAMIC, "0..100 = 50" for QUALITY.
        if (auto* s = dynamic_cast<const ofxUIMinimalSlider*>(w))
            line += " " + std::to_string(static_cast<int>(s->getMin())) + ".." +
                    std::to_string(static_cast<int>(s->getMax())) + " = " + s->getValueText();
        // The size is appended with no space before it. A spacer's label is empty, so "spacer" + "
        // " + "" + "192x10" yields the expected "spacer 192x10".
        if (w->getKind() == ofxUIWidgetKind::spacer)
            line += std::to_string(static_cast<int>(w->getRect().width)) + "x" +
                    std::to_string(static_cast<int>(w->getRect().height));
        // Entries are bracketed in list order, so a reordered list fails the comparison even when
        // it holds the same names.
        if (auto* r = dynamic_cast<const ofxUIRadio*>(w))
            for (const ofxUIToggle* t : r->getToggles())
                line += " [" + t->getName() + "]";
        lines.push_back(line);
    }
    return lines;
}

using GuiPanels = HeadlessApp;

TEST_F(GuiPanels, MelodyPanelHoldsItsWidgetsInOrder) {
    const std::vector<std::string> want = {
        "spacer 192x10",
        "label MELODY",
        "spacer 192x1",
        "toggle PLAY",
        "button REDUCE (r)",
        "button MERGE (m)",
        "button SPLIT (s)",
        "button EXTREME (x)",
        "button ADD PAUSES (z)",
        "button CLEAR PAUSES (Z)",
        "button RESTORE (Y)",
        "button ASSIGN (Q)",
        "spacer 192x1",
        "label MIDI CC",
        "toggle ENVELOPE (L)",
        "toggle VELOCITY (V)",
        "toggle NOTE (N)",
        "toggle TRACK (K)",
        "spacer 192x1",
        "toggle SOLO (o)",
        "toggle MUTE (u)",
        "toggle REVERSE (b)",
        "spacer 192x1",
        "label DESTINATION (T)",
        "list DESTINATION [MIDI] [OSC] [MIDI+OSC] [SERIAL] [AUDIO]",
    };
    // The destination list starts with no entry marked, although the melody has a destination.
    Gui& gui = app->gui;
    EXPECT_EQ(tree(gui.melodyCanvas.get()), want);
    EXPECT_EQ(gui.destinationRadio->getActive(), nullptr);
    // Toggles start on, buttons released.
    for (ofxUILabelToggle* t :
         {gui.playToggle, gui.envelopeToggle, gui.velocityToggle, gui.noteToggle, gui.trackToggle,
          gui.soloToggle, gui.muteToggle, gui.reverseToggle})
        EXPECT_TRUE(t->getValue()) << t->getName();
    for (ofxUILabelButton* b :
         {gui.reduceButton, gui.mergeButton, gui.splitButton, gui.extremeButton,
          gui.addPausesButton, gui.clearPausesButton, gui.restoreButton, gui.assignButton})
        EXPECT_FALSE(b->getValue()) << b->getName();
    // PLAY's fill and back colours are the reverse of the PAUSE toggle's pair checked in the next
    // test.
    EXPECT_EQ(gui.playToggle->getColorFill(), ofColor(127, 255, 255, 150));
    EXPECT_EQ(gui.playToggle->getColorBack(), ofColor(255, 127, 255, 200));
}

TEST_F(GuiPanels, SoundGearAndGlobalPanels) {
    Gui& gui = app->gui;
    const std::vector<std::string> sound = {
        "spacer 192x1",
        "slider VOLUME (F2/F3) -127..127 = 0",
        "slider DYNAMIC (F11/F12) 0..1 = 0.50",
        "slider ECHO (J/H) 0..5 = 0",
        "slider QUALITY 0..100 = 50",
        "slider DURATION )/( 0..2 = 1.0",
        "slider DRUM (PgUp/PgDn) 0..5 = 0",
        "spacer 192x1",
        "label CHORD (a)",
        "list CHORD [None] [Up] [Down] [Random]",
    };
    EXPECT_EQ(tree(gui.soundCanvas.get()), sound);
    // The gear panel holds a single image toggle, which starts on.
    EXPECT_EQ(tree(gui.gearCanvas.get()), std::vector<std::string>{"image Gear"});
    EXPECT_TRUE(gui.gearToggle->getValue());
    EXPECT_EQ(gui.gearToggle->getRect().width, 32);
    EXPECT_EQ(gui.gearToggle->getRect().height, 32);
    // No MIDI output device here: no device list, and the config button follows the ALPHA
    // slider after one spacer. The data folder holds a picture but its parent no melodies
    // file: a button for the images picker alone.
    const std::vector<std::string> global = {
        "spacer 192x10",
        "label GLOBAL",
        "spacer 192x1",
        "toggle PAUSE (F5)",
        "slider TICK (F8/F9) 20..250 = 100",
        "slider BPM (F6/F7) 20..200 = 60",
        "slider ALPHA 0..255 = 0",
        "spacer 192x1",
        "button TEC CONFIG (O)",
        "button IMAGES (*)",
        "spacer 192x1",
    };
    EXPECT_EQ(tree(gui.globalCanvas.get()), global);
    // With no MIDI output device no device list is built, so the field stays null rather than
    // holding an empty list.
    EXPECT_EQ(gui.deviceRadio, nullptr);
    EXPECT_EQ(gui.pauseToggle->getColorBack(), ofColor(127, 255, 255, 150));
    EXPECT_EQ(gui.pauseToggle->getColorFill(), ofColor(255, 127, 255, 200));
    // All nine sliders share one width, whichever of the two panels they sit in.
    for (const ofxUIMinimalSlider* s :
         {gui.volumeSlider, gui.dynamicSlider, gui.echoSlider, gui.qualitySlider,
          gui.durationSlider, gui.drumSlider, gui.tickSlider, gui.bpmSlider, gui.alphaSlider})
        EXPECT_EQ(s->getRect().width, 150) << s->getName();
}

TEST_F(GuiPanels, PanelsInTheirPlacesShrunkToTheirWidgets) {
    Gui& gui = app->gui;
    struct Place {
        const ofxUICanvas* panel;
        float x, y;
        bool visible;
    };
    // The gear sits alone at the origin and is shown. The four main panels stand in a row 200
    // apart at y 40 and start hidden.
    const Place places[] = {{gui.gearCanvas.get(), 0, 0, true},
                            {gui.melodyCanvas.get(), 0, 40, false},
                            {gui.soundCanvas.get(), 200, 40, false},
                            {gui.drumsCanvas.get(), 400, 40, false},
                            {gui.globalCanvas.get(), 600, 40, false}};
    for (const Place& p : places) {
        const ofRectangle& r = p.panel->getRect();
        EXPECT_EQ(r.x, p.x);
        EXPECT_EQ(r.y, p.y);
        EXPECT_EQ(p.panel->isVisible(), p.visible) << r.x;
        const ofRectangle& last = p.panel->getWidgets().back()->getRect();
        // Shrunk to fit: each panel's bottom edge is its last widget's bottom edge plus
        // ofxUICanvas::padding.
        EXPECT_EQ(r.y + r.height, last.y + last.height + ofxUICanvas::padding) << r.x;
    }
    // Melody panel width equals the 200 step between panel x positions, so neighbouring panels
    // touch without overlapping.
    EXPECT_EQ(gui.melodyCanvas->getRect().width, 200);
    // The instruments and playing panels and the instruments list are not built at start-up.
    EXPECT_EQ(gui.instrumentsCanvas, nullptr);
    EXPECT_EQ(gui.playingCanvas, nullptr);
    EXPECT_EQ(gui.instrumentsRadio, nullptr);
    EXPECT_EQ(gui.spacerWidth, 192);
}

TEST_F(GuiPanels, DrumsListOneEntryPerDrumType) {
    const ofxUIRadio* drums = app->gui.drumsRadio;
    // One entry per drum type, and the count must be positive so that the loop below checks
    // something.
    ASSERT_EQ(static_cast<int>(drums->getToggles().size()), DrumKit::numDrumTypes);
    ASSERT_GT(DrumKit::numDrumTypes, 0);
    // The entry for type i must begin with i+1 and a space; rfind with position 0 is a starts-with
    // test, so entry 0 must read "1 ...".
    for (int i = 0; i < DrumKit::numDrumTypes; ++i)
        EXPECT_EQ(drums->getToggles()[i]->getName().rfind(std::to_string(i + 1) + " ", 0), 0u)
            << drums->getToggles()[i]->getName();
    EXPECT_EQ(tree(app->gui.drumsCanvas.get())[1], "label DRUMS (.)");
}

class GuiWithoutDrums : public HeadlessApp {
protected:
    // A drumkit setting holding only a space and a comma loads no drum types.
    std::string config() const override { return "image=a.png\ndrumkit= ,\n"; }
};

TEST_F(GuiWithoutDrums, DrumsListIsEmpty) {
    EXPECT_EQ(DrumKit::numDrumTypes, 0);
    EXPECT_TRUE(app->gui.drumsRadio->getToggles().empty());
}

// A click of the left button at a window point, as the window hands it on.
void click(float x, float y) {
    // Press and release at the same point, with button 0.
    ofxUIPanelList::mousePressed(x, y, 0);
    ofxUIPanelList::mouseReleased(x, y, 0);
}

TEST_F(GuiPanels, GearToggleShowsAndHidesTheMainPanelsAndRefreshesOnce) {
    Gui& gui = app->gui;
    ofVec3f gear = gui.gearToggle->getRect().getCenter();
    ofVec3f onMelody = gui.reduceButton->getRect().getCenter();
    ofVec3f onGlobal = gui.configButton->getRect().getCenter();
    // A refresh is pending from start-up, and the panels are hidden.
    EXPECT_TRUE(gui.dirty);
    // isHit never counts the gear, before or after the panels show, so only the main panels claim
    // the mouse.
    EXPECT_FALSE(gui.isHit(onMelody.x, onMelody.y));
    EXPECT_FALSE(gui.isHit(gear.x, gear.y));

    click(gear.x, gear.y);
    EXPECT_FALSE(gui.gearToggle->getValue());
    for (const ofxUICanvas* p : {gui.melodyCanvas.get(), gui.soundCanvas.get(),
                                 gui.drumsCanvas.get(), gui.globalCanvas.get()})
        EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(gui.isMelodyPanelVisible());
    // Showing the panels carries out the pending refresh, clearing dirty.
    EXPECT_FALSE(gui.dirty);
    // A point off the button's centre but inside it still counts as a hit.
    EXPECT_TRUE(gui.isHit(onMelody.x + 0.7f, onMelody.y + 0.9f));
    EXPECT_TRUE(gui.isHit(onGlobal.x, onGlobal.y));
    EXPECT_FALSE(gui.isHit(gear.x, gear.y));
    EXPECT_FALSE(gui.isHit(1000, 700));

    // The key hides them again and leaves the gear toggle as it is.
    app->keyPressed('g');
    EXPECT_FALSE(gui.isMelodyPanelVisible());
    EXPECT_FALSE(gui.isHit(onMelody.x, onMelody.y));
    // The key flips the panels but not the toggle, which stays off, so the next gear click turns
    // it on and shows the panels.
    EXPECT_FALSE(gui.gearToggle->getValue());

    // A refresh asked for while hidden waits for the next showing.
    gui.updateGui(true);
    // applyUpdate reports work done, yet dirty stays set because the panels are hidden; the
    // refresh is held until they show.
    EXPECT_TRUE(gui.applyUpdate());
    EXPECT_TRUE(gui.dirty);
    click(gear.x, gear.y);
    EXPECT_TRUE(gui.gearToggle->getValue());
    EXPECT_TRUE(gui.isMelodyPanelVisible());
    EXPECT_FALSE(gui.dirty);
}

TEST_F(GuiPanels, HiddenGearTakesNoClick) {
    Gui& gui = app->gui;
    ofVec3f gear = gui.gearToggle->getRect().getCenter();
    // With the gear hidden a click at its centre changes neither the toggle nor the panels.
    gui.showGear(false);
    click(gear.x, gear.y);
    EXPECT_TRUE(gui.gearToggle->getValue());
    EXPECT_FALSE(gui.isMelodyPanelVisible());
    gui.showGear(true);
    click(gear.x, gear.y);
    EXPECT_TRUE(gui.isMelodyPanelVisible());
}

TEST(GuiBeforeInit, RefreshMarksDirtyAndNothingIsHit) {
    // A Gui never initialised has no panels.
    Gui gui;
    // updateGui only marks the refresh, and nothing can be hit.
    gui.updateGui(false);
    EXPECT_TRUE(gui.applyUpdate());
    EXPECT_TRUE(gui.dirty);
    EXPECT_FALSE(gui.isHit(10, 50));
    EXPECT_FALSE(gui.isMelodyPanelVisible());
    // These two calls are made only to show that a Gui with no panels accepts them.
    gui.toggleVisible();
    gui.showGear(true);
}
} // namespace

namespace {
// Panel events as the mouse makes them: what the program was asked to do, as the command file
// records it.
class GuiEvents : public HeadlessApp {
protected:
    // The panels are shown first so that clicks land on widgets. The calls recorded while starting
    // and showing are then dropped, so each test sees only its own.
    void SetUp() override {
        HeadlessApp::SetUp();
        app->gui.toggleVisible();
        recorded.peers.calls.clear();
    }
    void clickOn(const ofxUIWidget* w) {
        ofVec3f c = w->getRect().getCenter();
        click(c.x, c.y);
    }
    // The slider's change to that value, as the mouse would report it.
    void slide(ofxUIMinimalSlider* slider, float value) {
        // Sets the value and hands the event straight to guiEvent, skipping the mapping from mouse
        // position to value.
        slider->setValue(value);
        ofxUIEventArgs args{slider};
        app->gui.guiEvent(args);
    }
    std::vector<std::string>& calls() { return recorded.peers.calls; }
    // Calls aimed at the current melody end with its id; global settings end with " -1" instead.
    std::string id() const { return " " + std::to_string(melody->id); }
};

TEST_F(GuiEvents, ButtonsPressTheirKeyOnceTogglesOnEveryClick) {
    Gui& gui = app->gui;
    struct Case {
        ofxUIWidget* widget;
        int clicks;
        std::vector<std::string> keys;
    };
    // (The MIDI CC toggles hide without a MIDI output that names their controllers.)
    const Case cases[] = {
        {gui.reduceButton, 1, {"key 114"}},          {gui.clearPausesButton, 1, {"key 90"}},
        {gui.muteToggle, 2, {"key 117", "key 117"}}, {gui.reverseToggle, 1, {"key 98"}},
        {gui.pauseToggle, 1, {"key 261"}},           {gui.configButton, 1, {"key 79"}},
    };
    // Each case clears the calls before its clicks, so the keys compared belong to that widget
    // alone.
    for (const Case& c : cases) {
        calls().clear();
        // MUTE is clicked twice and records its key both times: a toggle presses its key on every
        // click, whichever way it turns.
        for (int i = 0; i < c.clicks; ++i)
            clickOn(c.widget);
        std::vector<std::string> keys;
        // Only "key " calls are kept, since a click can record other calls as well.
        for (const std::string& call : calls())
            if (call.rfind("key ", 0) == 0)
                keys.push_back(call);
        EXPECT_EQ(keys, c.keys) << c.widget->getName();
    }
    EXPECT_TRUE(gui.isMelodyPanelVisible());
    // ASSIGN presses 'Q' (81) and hides the main panels.
    clickOn(gui.assignButton);
    EXPECT_EQ(calls().back(), "key 81");
    EXPECT_FALSE(gui.isMelodyPanelVisible());
}

TEST_F(GuiEvents, SlidersSetRoundedOrFractionalValues) {
    Gui& gui = app->gui;
    struct Case {
        ofxUIMinimalSlider* slider;
        float value;
        std::string call;
    };
    // Whole-number sliders round as floor(v + 0.5): -3.4 gives -3, 2.5 gives 3 and -2.5 gives -2.
    // DYNAMIC and DURATION keep their fractions.
    const Case cases[] = {
        {gui.volumeSlider, -3.4f, "value 8 -3" + id()},
        {gui.volumeSlider, 2.5f, "value 8 3" + id()},
        {gui.volumeSlider, -2.5f, "value 8 -2" + id()},
        {gui.dynamicSlider, 0.25f, "value 15 0.25" + id()},
        {gui.durationSlider, 1.3f, "value 6 1.3" + id()},
        {gui.echoSlider, 2.6f, "value 5 3" + id()},
        {gui.qualitySlider, 70.2f, "value 9 70" + id()},
        {gui.tickSlider, 99.5f, "value 1 100 -1"},
        {gui.bpmSlider, 120.4f, "value 2 120 -1"},
        {gui.alphaSlider, 12.5f, "value 13 13 -1"},
        {gui.drumSlider, 1.5f, "value 3 2" + id()},
    };
    // Each slider change records exactly one call.
    for (const Case& c : cases) {
        calls().clear();
        slide(c.slider, c.value);
        EXPECT_EQ(calls(), std::vector<std::string>{c.call}) << c.slider->getName();
    }
    // Through the mouse: the pointer at the far right is the slider's top value.
    calls().clear();
    const ofRectangle& r = gui.bpmSlider->getRect();
    // The press sits just inside the right edge, so it maps to the top of the 20..200 range.
    ofxUIPanelList::mousePressed(r.x + r.width - 0.01f, r.y + 2, 0);
    ofxUIPanelList::mouseReleased(r.x + r.width - 0.01f, r.y + 2, 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"value 2 200 -1"});
    // The program's bpm follows the recorded value.
    EXPECT_EQ(app->bpm, 200);
}

TEST_F(GuiEvents, ListEntriesSetTheirValues) {
    Gui& gui = app->gui;
    ASSERT_GE(gui.drumsRadio->getToggles().size(), 3u);
    // Entry 1 of the destination list is OSC and entry 1 of the chord list is Up.
    clickOn(gui.destinationRadio->getToggles()[1]);
    clickOn(gui.chordRadio->getToggles()[1]);
    // A chord other than None hides the ECHO slider, and None shows it again.
    EXPECT_FALSE(gui.echoSlider->isVisible());
    // DRUMS entry 2 records value 4 with 2: the index, not the drum's name.
    clickOn(gui.drumsRadio->getToggles()[2]);
    std::vector<std::string> want = {"svalue 10 OSC" + id(), "svalue 11 Up" + id(),
                                     "value 4 2" + id()};
    EXPECT_EQ(calls(), want);
    EXPECT_EQ(melody->getDestName(), "OSC");
    EXPECT_EQ(melody->getChordName(), "Up");
    clickOn(gui.chordRadio->getToggles()[0]);
    EXPECT_TRUE(gui.echoSlider->isVisible());
    EXPECT_EQ(melody->getChordName(), "None");
}

// The name of the list's marked entry; empty when none is marked.
std::string markedIn(const ofxUIRadio* list) {
    // A null list counts as having nothing marked.
    const ofxUIToggle* entry = list ? list->getActive() : nullptr;
    return entry ? entry->getName() : "";
}

// The list's entry of the melody with that id (its text begins with the id); null without.
ofxUIToggle* entryOf(const ofxUIRadio* list, int id) {
    for (ofxUIToggle* entry : list->getToggles()) {
        int number;
        // %d skips leading spaces and stops at the first non-digit, so " 3 piano" reads 3. Names
        // with no leading number never match.
        if (std::sscanf(entry->getName().c_str(), "%d", &number) == 1 && number == id)
            return entry;
    }
    return nullptr;
}

// An INSTRUMENTS entry presses its key: the melody's channel and drum mode become what the
// typed key makes them, and the same actions are recorded.
TEST_F(GuiEvents, InstrumentsEntriesPressTheirKey) {
    // With a MIDI destination the instruments list is named INSTRUMENTS.
    melody->setDest("MIDI");
    app->gui.updateInstruments(melody);
    app->gui.updateGui(false);
    ASSERT_TRUE(app->gui.applyUpdate());
    ASSERT_NE(app->gui.instrumentsRadio, nullptr);
    ASSERT_EQ(app->gui.instrumentsRadio->getName(), "INSTRUMENTS");
    struct Case {
        size_t entry;
        char key;
        int channel;
        bool drums;
    };
    // Each entry's index equals its channel, and its first letter is the key for that channel.
    // Only 'A', channel 10, sets drum mode.
    const Case cases[] = {{3, '3', 3, false},
                          {10, 'A', 10, true},
                          {0, '0', 0, false},
                          {16, 'G', 16, false},
                          {11, 'B', 11, false}};
    for (const Case& c : cases) {
        // instrument and drumMode are reset to values the case must change, so a path that leaves
        // them alone fails.
        melody->instrument = -1;
        melody->drumMode = !c.drums;
        calls().clear();
        app->keyPressed(c.key);
        const std::vector<std::string> typed = calls();
        // instrument packs the selected MIDI output above the channel: output 0 with key 'A' gives
        // 0 * 256 + 10 = 10.
        EXPECT_EQ(melody->instrument, MidiOut::selected * 256 + c.channel) << c.key;
        EXPECT_EQ(melody->drumMode, c.drums) << c.key;

        melody->instrument = -1;
        melody->drumMode = !c.drums;
        calls().clear();
        ofxUIToggle* entry = app->gui.instrumentsRadio->getToggles()[c.entry];
        ASSERT_EQ(entry->getName()[0], c.key);
        clickOn(entry);
        // A click must record the same calls that typing the key did.
        EXPECT_EQ(calls(), typed) << entry->getName();
        EXPECT_EQ(melody->instrument, MidiOut::selected * 256 + c.channel) << entry->getName();
        EXPECT_EQ(melody->drumMode, c.drums) << entry->getName();
    }
}

// A PLAYING entry selects its melody and marks it in DRUMMING when it drums; a DRUMMING entry
// marks it in PLAYING.
TEST_F(GuiEvents, PlayingAndDrummingEntriesSelectAndMarkEachOther) {
    const std::vector<Melody*> melodies(app->analyzer.melodies.begin(),
                                        app->analyzer.melodies.end());
    ASSERT_GE(melodies.size(), 3u);
    // Everything is paused first; then the current melody stays paused, and only the drummer and
    // the player play.
    for (Melody* m : melodies)
        m->paused = true;
    Melody* drummer = melodies[1];
    Melody* player = melodies[2];
    app->select(melodies[0]->id);
    drummer->paused = false;
    // A drum count of 2 puts the drummer in DRUMMING as well as PLAYING.
    app->setValue(drumCountId, 2, drummer->id, false);
    player->paused = false;
    app->gui.updateGui(true);
    ASSERT_TRUE(app->gui.applyUpdate());
    Gui& gui = app->gui;
    ASSERT_NE(gui.playingRadio, nullptr);
    ASSERT_NE(gui.drummingRadio, nullptr);
    // PLAYING lists the drummer and the player; DRUMMING lists only the drummer.
    ASSERT_EQ(gui.playingRadio->getToggles().size(), 2u);
    ASSERT_EQ(gui.drummingRadio->getToggles().size(), 1u);
    // The current melody is paused, so neither list has an entry marked.
    EXPECT_EQ(markedIn(gui.playingRadio), "");
    EXPECT_EQ(markedIn(gui.drummingRadio), "");
    const std::string drummerPlaying = entryOf(gui.playingRadio, drummer->id)->getName();
    const std::string drummerDrumming = entryOf(gui.drummingRadio, drummer->id)->getName();
    const std::string playerPlaying = entryOf(gui.playingRadio, player->id)->getName();

    struct Case {
        ofxUIRadio* list;
        Melody* chosen;
        std::string playing, drumming;
    };
    // Choosing the player leaves DRUMMING unmarked because it does not drum; choosing the drummer
    // in either list marks it in both.
    const Case cases[] = {
        {gui.playingRadio, drummer, drummerPlaying, drummerDrumming},
        {gui.playingRadio, player, playerPlaying, ""},
        {gui.drummingRadio, drummer, drummerPlaying, drummerDrumming},
    };
    for (const Case& c : cases) {
        calls().clear();
        clickOn(entryOf(c.list, c.chosen->id));
        std::string which = c.list->getName() + " " + std::to_string(c.chosen->id);
        EXPECT_EQ(app->controller.getCurrentMelody(), c.chosen) << which;
        EXPECT_EQ(calls(), std::vector<std::string>{"select " + std::to_string(c.chosen->id)});
        EXPECT_EQ(markedIn(gui.playingRadio), c.playing) << which;
        EXPECT_EQ(markedIn(gui.drummingRadio), c.drumming) << which;
        // The refresh asked for shows the chosen melody and keeps the lists as they are.
        ASSERT_TRUE(gui.applyUpdate());
        EXPECT_EQ(gui.melodyLabel->getLabel(), "MELODY " + std::to_string(c.chosen->id));
        EXPECT_EQ(markedIn(gui.playingRadio), c.playing) << which;
        EXPECT_EQ(markedIn(gui.drummingRadio), c.drumming) << which;
    }
}

// The DRUM slider and a DRUMS entry rebuild the playing panel at once: the drumming list
// comes, shows the new drum and goes with the last hit.
TEST_F(GuiEvents, DrumSliderAndDrumsEntriesRebuildThePlayingPanel) {
    Gui& gui = app->gui;
    ASSERT_GE(gui.drumsRadio->getToggles().size(), 3u);
    // With all melodies paused a refresh builds no playing panel.
    for (Melody* m : app->analyzer.melodies)
        m->paused = true;
    gui.updateGui(true);
    ASSERT_TRUE(gui.applyUpdate());
    ASSERT_EQ(gui.playingCanvas, nullptr);
    // (Without a MIDI output the drum names are empty; the OSC text names the drum type.)
    melody->setDest("OSC");
    auto drumming = [&] {
        char entry[256];
        // Built the way the panel formats a drumming entry: the id padded to two places, then the
        // drum text.
        std::snprintf(entry, sizeof entry, "%2i %s", melody->id, melody->drumInfo().c_str());
        return std::vector<std::string>{entry};
    };
    auto shown = [&] {
        std::vector<std::string> names;
        if (gui.drummingRadio)
            for (const ofxUIToggle* t : gui.drummingRadio->getToggles())
                names.push_back(t->getName());
        return names;
    };

    // A drum count above zero builds the playing panel with only a drumming list, since no melody
    // plays.
    slide(gui.drumSlider, 2);
    ASSERT_NE(gui.playingCanvas, nullptr);
    EXPECT_EQ(gui.playingRadio, nullptr);
    EXPECT_EQ(shown(), drumming());
    EXPECT_EQ(melody->drumState->hits, 2);
    const std::vector<std::string> before = shown();

    // Choosing another drum type rewrites the entry at once, with no applyUpdate in between.
    clickOn(gui.drumsRadio->getToggles()[2]);
    EXPECT_EQ(melody->drumState->typeIndex, 2);
    EXPECT_EQ(shown(), drumming());
    EXPECT_NE(shown(), before);
    EXPECT_TRUE(gui.playingCanvas->isVisible());

    // Back to zero hits, and the panel and its list are destroyed, not just hidden.
    slide(gui.drumSlider, 0);
    EXPECT_EQ(gui.playingCanvas, nullptr);
    EXPECT_EQ(gui.drummingRadio, nullptr);
}

// A SAMPLES entry numbered 10 or more selects its folder, also after the drum channel key
// 'A': the entries up to 16 press their channel key, as the keyboard would; those past 16 set
// the channel number, whose whole low byte the sample player takes as the folder.
TEST_F(GuiEvents, SamplesEntriesPastNineSelectTheirFolder) {
    // Nineteen folders, so some entries lie past 16, beyond the channel keys.
    const size_t folders = 19;
    ofxIniSettings settings;
    std::string dirs;
    for (size_t i = 0; i < folders; ++i) {
        std::string dir = folder + "/set" + std::to_string(i);
        std::filesystem::create_directory(dir);
        ASSERT_TRUE(writeSoundFile(dir + "/a.wav", testTone(480), 1, 48000,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        // The sample folders setting is one semicolon-separated list.
        dirs += (i > 0 ? ";" : "") + dir;
    }
    std::ofstream(folder + "/samples.ini") << "sampledirs=" << dirs << "\n";
    settings.load(folder + "/samples.ini");
    // The loading output is kept only to explain a failed count.
    testing::internal::CaptureStdout();
    app->sampler.init(settings);
    std::string loading = testing::internal::GetCapturedStdout();
    const std::vector<std::string> names = app->sampler.getNames();
    ASSERT_EQ(names.size(), folders) << loading;
    melody->setDest("AUDIO");
    struct Case {
        char before;
        int entry;
    };
    // Each entry is tried after a different key, including the drum key 'A', to show that the
    // earlier channel does not change which folder is chosen.
    const Case cases[] = {{'1', 12}, {'A', 12}, {'1', 10}, {'A', 10}, {'C', 3},
                          {'1', 17}, {'G', 18}, {'3', 17}, {'A', 18}};
    for (const Case& c : cases) {
        app->keyPressed(c.before);
        app->gui.updateInstruments(melody);
        app->gui.updateGui(false);
        ASSERT_TRUE(app->gui.applyUpdate());
        ASSERT_NE(app->gui.instrumentsRadio, nullptr);
        ASSERT_EQ(app->gui.instrumentsRadio->getName(), "SAMPLES");
        ASSERT_EQ(app->gui.instrumentsRadio->getToggles().size(), folders);
        // The entry's name must begin with its own index, so index and folder agree.
        const std::string& entry = names[static_cast<size_t>(c.entry)];
        ASSERT_EQ(entry.rfind(std::to_string(c.entry) + " ", 0), 0u) << entry;
        calls().clear();
        clickOn(app->gui.instrumentsRadio->getToggles()[static_cast<size_t>(c.entry)]);
        std::string which = std::string(1, c.before) + " " + entry;
        // The low byte of instrument is the entry index, and the whole number modulo the folder
        // count must pick that same name.
        EXPECT_EQ(melody->instrument & 0xff, c.entry) << which;
        EXPECT_EQ(names[static_cast<size_t>(melody->instrument) % folders], entry) << which;
        // Drum mode follows only entry 10, the drum channel.
        EXPECT_EQ(melody->drumMode, c.entry == 10) << which;
        ASSERT_FALSE(calls().empty()) << which;
        // The last call carries the whole instrument number for the current melody.
        EXPECT_EQ(calls().back(), "value 16 " + std::to_string(melody->instrument) + id()) << which;
        // The refresh after the choice keeps the folder marked.
        app->gui.updateGui(false);
        ASSERT_TRUE(app->gui.applyUpdate());
        const ofxUIToggle* marked = app->gui.instrumentsRadio->getActive();
        EXPECT_EQ(marked ? marked->getName() : "", entry) << which;
    }
}

TEST(GuiActivateById, MarksTheEntryWithThatLeadingNumber) {
    // Entries with padded, unpadded and punctuated leading numbers.
    ofxUIRadio list("PLAYING", {" 3 piano", "12*drums", "7 bass"}, ofxUIFontSize::medium);
    struct Case {
        int id;
        const char* marked;
    };
    // 12 matches "12*drums" because the number ends at '*'. 5 matches nothing, so the earlier mark
    // must be cleared.
    const Case cases[] = {{12, "12*drums"}, {3, " 3 piano"}, {5, ""}, {7, "7 bass"}};
    for (const Case& c : cases) {
        Gui::activateRadioById(&list, c.id);
        ofxUIToggle* active = list.getActive();
        EXPECT_EQ(active ? active->getName() : "", c.marked) << c.id;
    }
    // A null list is accepted.
    Gui::activateRadioById(nullptr, 3);
}
} // namespace
