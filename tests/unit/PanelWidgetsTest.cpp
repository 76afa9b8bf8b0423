/*
 * Each test gets a fresh panel and feeds it mouse presses, drags and releases. Input goes either
 * straight to the panel or through ofxUIPanelList, which chooses among the live panels. Every
 * change a widget reports comes through the panel's newGUIEvent, and EventLog turns each one into
 * a line of text. Each test then compares that list of lines with the one it expects.
 */
#include "platform/ofxUICanvas.h"
#include "platform/ofxUIPanelList.h"
#include "platform/ofxUISuperCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Panels and their widgets without a window: layout, mouse input and change events.
namespace {

// Writes down every change a panel reports, with the widget's value at that moment.
struct EventLog {
    // Builds the line from the widget's name plus a suffix for each kind it casts to, in the order
    // tested. A toggle adds on/off, a label button adds pressed/released, a slider adds its shown
    // value, and a radio entry adds the radio's name, e.g. "AUDIO on in DESTINATION".
    void onEvent(ofxUIEventArgs& e) {
        std::string line = e.getName();
        if (auto* t = dynamic_cast<ofxUIToggle*>(e.widget))
            line += t->getValue() ? " on" : " off";
        if (auto* b = dynamic_cast<ofxUILabelButton*>(e.widget))
            line += b->getValue() ? " pressed" : " released";
        if (auto* s = dynamic_cast<ofxUIMinimalSlider*>(e.widget))
            line += " " + s->getValueText();
        if (e.getParent() && e.getParent()->getKind() == ofxUIWidgetKind::radio)
            line += " in " + e.getParent()->getName();
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

ofVec3f centreOf(const ofxUIWidget* w) {
    return w->getRect().getCenter();
}

class PanelWidgets : public testing::Test {
protected:
    void SetUp() override {
        // The panel sits at x 10, y 20, 200 wide and 600 tall. The log listens from the start, so
        // every event in a test is recorded.
        panel = std::make_unique<ofxUICanvas>(10, 20, 200, 600);
        ofAddListener(panel->newGUIEvent, &log, &EventLog::onEvent);
    }
    // A full click sent to this panel alone, bypassing ofxUIPanelList: a press, then a release at
    // the same point.
    void click(const ofxUIWidget* w) {
        ofVec3f c = centreOf(w);
        panel->onMousePressed(c.x, c.y);
        panel->onMouseReleased(c.x, c.y);
    }

    std::unique_ptr<ofxUICanvas> panel;
    EventLog log;
};

// A button logs both halves of its click. A toggle logs once per click, after flipping from its
// start value true to off, then back on.
TEST_F(PanelWidgets, ButtonReportsPressAndReleaseToggleEachClick) {
    ofxUILabelButton* button = panel->addLabelButton("REDUCE (r)", false);
    ofxUILabelToggle* toggle = panel->addLabelToggle("PLAY", true);
    click(button);
    click(toggle);
    click(toggle);
    std::vector<std::string> want = {"REDUCE (r) pressed", "REDUCE (r) released", "PLAY off",
                                     "PLAY on"};
    EXPECT_EQ(log.lines, want);
}

// Changes made by code log no line. setLabel changes only the shown text; events keep the name the
// widget was added with.
TEST_F(PanelWidgets, ValuesSetByCodeSendNothing) {
    ofxUILabelToggle* toggle = panel->addLabelToggle("MUTE (u)", true);
    ofxUIMinimalSlider* slider =
        panel->addMinimalSlider("BPM", 20, 200, 60, 150, ofxUIFontSize::small);
    ofxUIRadio* radio = panel->addRadio("CHORD", {"None", "Up"}, ofxUIFontSize::medium);
    toggle->setValue(false);
    slider->setValue(90);
    radio->activateToggle("Up");
    toggle->setLabel("FORTH");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(toggle->getValue());
    EXPECT_EQ(slider->getValue(), 90);
    EXPECT_EQ(radio->getActive(), radio->getToggles()[1]);
    EXPECT_EQ(toggle->getLabel(), "FORTH");
    EXPECT_EQ(toggle->getName(), "MUTE (u)");
}

// Each case adds a new slider and drags from its middle to a fraction of its width. The value is
// min plus fraction times range, clamped and not rounded. For example, -127..127 at 0.25 gives
// -127 + 0.25 * 254 = -63.5, shown as "-64" with no decimals; fractions -0.5 and 1.5 clamp to the
// ends.
TEST_F(PanelWidgets, SliderTakesThePointersValueUnroundedShownWithItsDecimals) {
    struct Case {
        float min, max;
        int decimals;
        float part; // of the slider's width, from its left edge
        float want;
        const char* shown;
    };
    const Case cases[] = {
        {-127, 127, 0, 0.5f, 0, "0"},      {-127, 127, 0, 0.25f, -63.5f, "-64"},
        {0, 1, 2, 0.456f, 0.456f, "0.46"}, {0, 2, 1, 1.0f, 2, "2.0"},
        {0, 2, 1, -0.5f, 0, "0.0"},        {20, 250, 0, 1.5f, 250, "250"},
    };
    for (const Case& c : cases) {
        ofxUIMinimalSlider* s =
            panel->addMinimalSlider("S", c.min, c.max, c.min, 150, ofxUIFontSize::small);
        s->setLabelPrecision(c.decimals);
        const ofRectangle& r = s->getRect();
        float y = r.y + r.height / 2;
        log.lines.clear();
        panel->onMousePressed(r.x + r.width / 2, y);
        panel->onMouseDragged(r.x + r.width * c.part, y);
        panel->onMouseReleased(r.x + r.width * c.part, y);
        EXPECT_NEAR(s->getValue(), c.want, 1e-3) << c.min << ".." << c.max << " at " << c.part;
        EXPECT_EQ(s->getValueText(), c.shown);
        // ASSERT rather than EXPECT, so back() is never reached on an empty log.
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), std::string("S ") + c.shown);
    }
}

// Each entry's parent is the radio, and none is active at first. Clicking an entry logs only its
// own "on"; the entry it replaces turns off without a line.
TEST_F(PanelWidgets, RadioEntryMarksItselfAndUnmarksTheOthers) {
    ofxUIRadio* radio =
        panel->addRadio("DESTINATION", {"MIDI", "OSC", "AUDIO"}, ofxUIFontSize::medium);
    const auto& entries = radio->getToggles();
    ASSERT_EQ(entries.size(), 3u);
    for (ofxUIToggle* e : entries)
        EXPECT_EQ(e->getParent(), radio);
    EXPECT_EQ(radio->getActive(), nullptr);
    click(entries[2]);
    click(entries[1]);
    std::vector<std::string> want = {"AUDIO on in DESTINATION", "OSC on in DESTINATION"};
    EXPECT_EQ(log.lines, want);
    EXPECT_FALSE(entries[2]->getValue());
    EXPECT_EQ(radio->getActive(), entries[1]);
    radio->activateToggle("SERIAL");
    EXPECT_EQ(radio->getActive(), nullptr);
}

// A press inside a shown panel counts as taken even on a hidden widget, which stays unchanged.
// Once the panel is hidden, the press is refused.
TEST_F(PanelWidgets, HiddenPanelsAndWidgetsTakeNoInput) {
    ofxUILabelToggle* first = panel->addLabelToggle("A", true);
    ofxUILabelToggle* second = panel->addLabelToggle("B", true);
    second->setVisible(false);
    ofVec3f c = centreOf(second);
    EXPECT_TRUE(panel->onMousePressed(c.x, c.y));
    EXPECT_TRUE(second->getValue());
    panel->setVisible(false);
    c = centreOf(first);
    EXPECT_FALSE(panel->isHit(c.x, c.y) && panel->isVisible());
    EXPECT_FALSE(panel->onMousePressed(c.x, c.y));
    EXPECT_TRUE(first->getValue());
    EXPECT_TRUE(log.lines.empty());
}

// Auto sizing keeps the top-left corner and sets the width to the widest widget plus padding on
// each side, here 192 + 2 * padding. The bottom sits one padding below the last widget. isHit
// treats the right and bottom edges as outside.
TEST_F(PanelWidgets, AutoSizeHoldsTheWidgetsWithAMargin) {
    panel->addSpacer(192, 10);
    ofxUIWidget* last = panel->addLabelButton("CANCEL", true);
    panel->autoSizeToFitWidgets();
    const ofRectangle& r = panel->getRect();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 192 + 2 * ofxUICanvas::padding);
    EXPECT_EQ(r.y + r.height, last->getRect().y + last->getRect().height + ofxUICanvas::padding);
    EXPECT_TRUE(panel->isHit(r.x + 1, r.y + r.height - 1));
    EXPECT_FALSE(panel->isHit(r.x + 1, r.y + r.height));
    EXPECT_FALSE(panel->isHit(r.x + r.width, r.y + 1));
}

// Listeners that change the listener list while they are called.
struct Reentrant {
    void removeOther(ofxUIEventArgs&) {
        calls.push_back("removeOther");
        ofRemoveListener(*event, other, &Reentrant::plain);
    }
    void removeSelf(ofxUIEventArgs&) {
        calls.push_back("removeSelf");
        ofRemoveListener(*event, this, &Reentrant::removeSelf);
    }
    void addOther(ofxUIEventArgs&) {
        calls.push_back("addOther");
        ofAddListener(*event, other, &Reentrant::plain);
    }
    void deletePanel(ofxUIEventArgs&) {
        calls.push_back("deletePanel");
        owner->reset();
    }
    void plain(ofxUIEventArgs&) { calls.push_back("plain"); }

    // Each handler reaches its target through event, other or owner, so the test must set the
    // matching field before registering it.
    ofEvent<ofxUIEventArgs>* event = nullptr;
    Reentrant* other = nullptr;
    std::unique_ptr<ofxUICanvas>* owner = nullptr;
    std::vector<std::string> calls;
};

// The first click runs removeSelf, removeOther, then b, in registration order. removeSelf runs
// once and takes itself out, and removeOther takes b out before its turn. Next, addOther replaces
// removeOther. The third click adds b again while it is already registered, and a final size of 2
// shows the listener is not duplicated.
TEST_F(PanelWidgets, ListenersMayBeRemovedOrAddedDuringDispatch) {
    ofxUILabelToggle* toggle = panel->addLabelToggle("T", true);
    Reentrant a, b;
    a.event = &panel->newGUIEvent;
    a.other = &b;
    b.calls = {};
    ofRemoveListener(panel->newGUIEvent, &log, &EventLog::onEvent);
    ofAddListener(panel->newGUIEvent, &a, &Reentrant::removeSelf);
    ofAddListener(panel->newGUIEvent, &a, &Reentrant::removeOther);
    ofAddListener(panel->newGUIEvent, &b, &Reentrant::plain);
    click(toggle);
    // removeSelf ran once; b was removed before its turn.
    EXPECT_EQ(a.calls, (std::vector<std::string>{"removeSelf", "removeOther"}));
    EXPECT_TRUE(b.calls.empty());
    ofRemoveListener(panel->newGUIEvent, &a, &Reentrant::removeOther);
    ofAddListener(panel->newGUIEvent, &a, &Reentrant::addOther);
    click(toggle);
    // Added during the dispatch: first called by the next one.
    EXPECT_TRUE(b.calls.empty());
    click(toggle);
    EXPECT_EQ(b.calls, (std::vector<std::string>{"plain"}));
    EXPECT_EQ(panel->newGUIEvent.size(), 2u);
}

// The first listener deletes the panel during the press, and the listener after it is not called.
// A button also reports its release, so a single call shows the deleted panel gets no later input.
TEST_F(PanelWidgets, ListenerMayDeleteThePanelThatCallsIt) {
    ofxUILabelButton* button = panel->addLabelButton("CANCEL", false);
    Reentrant a, after;
    a.owner = &panel;
    ofAddListener(panel->newGUIEvent, &a, &Reentrant::deletePanel);
    ofAddListener(panel->newGUIEvent, &after, &Reentrant::plain);
    ofVec3f c = centreOf(button);
    ofxUIPanelList::mousePressed(c.x, c.y, 0);
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(a.calls, std::vector<std::string>{"deletePanel"});
    EXPECT_TRUE(after.calls.empty());
    // The release of that press has no panel left to go to.
    ofxUIPanelList::mouseReleased(c.x, c.y, 0);
    EXPECT_EQ(a.calls.size(), 1u);
}

// A plain panel made after a titled one still lies below it: the press goes to the titled one.
TEST_F(PanelWidgets, TitledPanelsStayAbovePlainPanelsMadeLater) {
    // The plain panel is made second and placed over the titled entry's centre, which the ASSERT
    // confirms.
    ofxUISuperCanvas titled("TITLED", 10, 20, 200, 600, ofxUIFontSize::medium);
    EventLog titledLog;
    ofAddListener(titled.newGUIEvent, &titledLog, &EventLog::onEvent);
    ofxUILabelToggle* inTitled = titled.addLabelToggle("TITLED ENTRY", true);
    ofVec3f c = centreOf(inTitled);
    ofxUICanvas plain(c.x - 50, c.y - 10, 200, 100);
    EventLog plainLog;
    ofAddListener(plain.newGUIEvent, &plainLog, &EventLog::onEvent);
    plain.addLabelToggle("PLAIN ENTRY", true);
    ASSERT_TRUE(plain.isHit(c.x, c.y));
    ofxUIPanelList::mousePressed(c.x, c.y, 0);
    ofxUIPanelList::mouseReleased(c.x, c.y, 0);
    EXPECT_EQ(titledLog.lines, std::vector<std::string>{"TITLED ENTRY off"});
    EXPECT_TRUE(plainLog.lines.empty());
}

// top is made after the fixture's panel and covers the BELOW toggle's centre. When top is shown it
// takes the press, when hidden the panel beneath gets it, and with button 2 neither panel logs
// anything.
TEST_F(PanelWidgets, PanelListGivesThePressToTheTopmostShownPanel) {
    ofxUILabelToggle* below = panel->addLabelToggle("BELOW", true);
    ofxUICanvas top(10, 20, 200, 100);
    EventLog topLog;
    ofAddListener(top.newGUIEvent, &topLog, &EventLog::onEvent);
    ofxUILabelToggle* above = top.addLabelToggle("ABOVE", true);
    ofVec3f c = centreOf(above);
    ASSERT_TRUE(below->isHit(c.x, c.y));
    struct Step {
        bool topShown;
        int button;
        const char* wantTop;
        const char* wantBelow;
    };
    const Step steps[] = {
        {true, 0, "ABOVE off", ""}, {false, 0, "", "BELOW off"}, {true, 2, "", ""}};
    for (const Step& s : steps) {
        top.setVisible(s.topShown);
        topLog.lines.clear();
        log.lines.clear();
        ofxUIPanelList::mousePressed(c.x, c.y, s.button);
        ofxUIPanelList::mouseReleased(c.x, c.y, s.button);
        EXPECT_EQ(topLog.lines.empty() ? "" : topLog.lines[0], std::string(s.wantTop));
        EXPECT_EQ(log.lines.empty() ? "" : log.lines[0], std::string(s.wantBelow));
    }
}

// Pressing the title folds the panel, so the area below is outside it and refused; pressing the
// title again unfolds it. Title presses log nothing, and a press alone flips the toggle.
TEST(SuperCanvas, TitleClickFoldsThePanelToItsTitle) {
    ofxUISuperCanvas panel("TE NETWORK", 0, 40, 400, 800, ofxUIFontSize::medium);
    EventLog log;
    ofAddListener(panel.newGUIEvent, &log, &EventLog::onEvent);
    ofxUILabelToggle* toggle = panel.addLabelToggle("T", true);
    panel.autoSizeToFitWidgets();
    ASSERT_EQ(panel.getWidgets().front(), panel.getCanvasTitle());
    ofVec3f title = centreOf(panel.getCanvasTitle());
    ofVec3f below = centreOf(toggle);
    EXPECT_TRUE(panel.onMousePressed(title.x, title.y));
    EXPECT_TRUE(panel.isMinimized());
    EXPECT_FALSE(panel.isHit(below.x, below.y));
    EXPECT_FALSE(panel.onMousePressed(below.x, below.y));
    panel.onMousePressed(title.x, title.y);
    EXPECT_FALSE(panel.isMinimized());
    panel.onMousePressed(below.x, below.y);
    EXPECT_EQ(log.lines, std::vector<std::string>{"T off"});
}
} // namespace
