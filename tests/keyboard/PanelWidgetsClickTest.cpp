#include "app/testApp.h"
#include "platform/ofxUICanvas.h"
#include "platform/ofxUILabelButton.h"
#include "platform/ofxUIMinimalSlider.h"
#include "platform/ofxUIRadio.h"
#include "support/ChildProcess.h"
#include "support/OscTestReceiver.h"
#include "support/ProgramWindow.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The sliders and lists of the real program's panels under real clicks. Where a click lands is
// measured on the panels the program builds; what it did is heard on OSC and read in the
// performance the program records.
namespace {

// The panels as the program builds them in the folder it runs in (which files the pickers list
// decides which buttons the global panel has), to measure its widgets on.
struct BuiltPanels {
    testApp app{""};
    explicit BuiltPanels(const std::string& folder) {
        std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        app.gui.init(&app, app.settings);
        std::filesystem::current_path(here);
    }
    Gui& gui() { return app.gui; }
};

ofVec3f middle(const ofxUIWidget* widget) {
    return widget->getRect().getCenter();
}

// The window pixel of the point, where a click there lands.
ofVec3f whole(const ofVec3f& point) {
    return ofVec3f(std::floor(point.x), std::floor(point.y), 0);
}

// A point on a list entry left of its caption, where every entry is hit whatever its text.
ofVec3f entryPoint(const ofxUIToggle* entry) {
    const ofRectangle& r = entry->getRect();
    return ofVec3f(r.x + r.height / 2, r.y + r.height / 2, 0);
}

// The entry at index of a titled list of count entries that the program adds in a panel right
// below another (the instruments panel below the sound panel, the playing panel below the
// global panel), after a spacer (wideSpacer wide and 10 high when not 0) and the title.
ofVec3f entryBelow(const ofxUICanvas& above, float wideSpacer, const std::string& title,
                   size_t count, size_t index) {
    const ofRectangle& r = above.getRect();
    ofxUICanvas panel(r.x, r.y + r.height, r.width, 1000);
    if (wideSpacer > 0)
        panel.addSpacer(wideSpacer, 10);
    else
        panel.addSpacer();
    panel.addLabel(title, ofxUIFontSize::small);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i)
        texts.push_back(std::to_string(i));
    return entryPoint(panel.addRadio(title, texts, ofxUIFontSize::medium)->getToggles()[index]);
}

ofVec3f entryNamed(const ofxUIRadio* list, const std::string& name) {
    for (const ofxUIToggle* entry : list->getToggles())
        if (entry->getName() == name)
            return middle(entry);
    ADD_FAILURE() << "no entry " << name << " in " << list->getName();
    return ofVec3f();
}

const std::string recordingName = "panel.txt";

std::string config(const OscTestReceiver& receiver) {
    return "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
           "\ntick=50\navar=0\nbpm=240\nmaxNoteDuration=6\nmaxPauseDuration=6\nrecord=" +
           recordingName + "\n";
}

bool isFrom(const ReceivedOsc& m, const std::string& address, int melodyId) {
    return m.address == address &&
           (melodyId < 0 || (!m.numbers.empty() && m.numbers[0] == melodyId));
}

// Reads messages into heard until one with the address comes from the melody (from any melody
// when melodyId is -1), within 20 s; false when none does.
bool await(OscTestReceiver& receiver, const std::string& address, int melodyId,
           std::vector<ReceivedOsc>& heard) {
    return awaitMessage(
        receiver, [&](const ReceivedOsc& m) { return isFrom(m, address, melodyId); }, heard);
}

// Reads messages into heard until count notes of the melody have sounded.
bool awaitNotes(OscTestReceiver& receiver, int melodyId, int count,
                std::vector<ReceivedOsc>& heard) {
    for (int i = 0; i < count; ++i)
        if (!await(receiver, "/te/note/on", melodyId, heard))
            return false;
    return true;
}

// The melody that 'p' started or went on with.
int awaitStart(OscTestReceiver& receiver) {
    std::vector<ReceivedOsc> heard;
    return await(receiver, "/te/track/on", -1, heard) ? static_cast<int>(heard.back().numbers[0])
                                                      : -1;
}

// Pauses and continues the current melody: once it goes on again, every change made before
// has reached its notes.
void restartCurrent(const ProgramWindow& window, OscTestReceiver& receiver, int melodyId) {
    press(window.id, "p p");
    std::vector<ReceivedOsc> heard;
    EXPECT_TRUE(await(receiver, "/te/track/on", melodyId, heard));
}

std::vector<ReceivedOsc> noteOns(const std::vector<ReceivedOsc>& heard, int melodyId) {
    std::vector<ReceivedOsc> notes;
    for (const ReceivedOsc& m : heard)
        if (isFrom(m, "/te/note/on", melodyId) && m.numbers.size() == 7)
            notes.push_back(m);
    return notes;
}

void clickAt(const ProgramWindow& window, const ofVec3f& point) {
    pauseClicks();
    window.clickWindowPoint(point.x, point.y);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The program on the shapes picture, sending to the receiver and recording the performance.
struct ShapesRun {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(config(receiver));
    ChildResult result;

    ShapesRun() { writeShapesPicture(folder + "/shapes.png"); }
    // Runs the program, steered by the steps once its window covers the screen, then ended with
    // Esc and Enter; it must end normally.
    void run(const std::function<void(const ProgramWindow&)>& steps) {
        result = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
            ProgramWindow window = openWindow(receiver, pid);
            ASSERT_GT(window.width, 0);
            steps(window);
            press(window.id, "Escape Return");
        });
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.status, 0) << result.output;
    }
    std::string recording() const { return readTextFile(folder + "/" + recordingName); }
};

// The notes of the big circle, selected, sending to OSC as well and playing, before and after
// a click on the panels that the gear shows.
struct CircleNotes {
    int circle = -1;
    std::vector<ReceivedOsc> before, after;
};

CircleNotes notesAroundClick(ShapesRun& program, const ofVec3f& gear, const ofVec3f& point,
                             int count) {
    CircleNotes notes;
    program.run([&](const ProgramWindow& window) {
        selectCircle(window);
        press(window.id, "p");
        notes.circle = awaitStart(program.receiver);
        ASSERT_GE(notes.circle, 0);
        EXPECT_TRUE(awaitNotes(program.receiver, notes.circle, count, notes.before));
        clickAt(window, gear);
        clickAt(window, point);
        restartCurrent(window, program.receiver, notes.circle);
        EXPECT_TRUE(awaitNotes(program.receiver, notes.circle, count, notes.after));
    });
    notes.before = noteOns(notes.before, notes.circle);
    notes.after = noteOns(notes.after, notes.circle);
    return notes;
}

// A click a tenth of the way along "VOLUME (F2/F3)" sets the volume of the current melody that
// the slider shows there, and its notes sound that much softer.
TEST(PanelWidgetsClick, VolumeSliderTakesTheValueUnderThePointer) {
    ShapesRun program;
    BuiltPanels panels(program.folder);
    ofVec3f gear = middle(panels.gui().gearToggle);
    ofxUIMinimalSlider& volume = *panels.gui().volumeSlider;
    const ofRectangle& bar = volume.getRect();
    ofVec3f click = whole(ofVec3f(bar.x + bar.width / 10, bar.y + bar.height / 2, 0));
    volume.mousePressed(click.x, click.y);
    const int expected = static_cast<int>(std::floor(volume.getValue() + 0.5f));
    ASSERT_LT(expected, -90);

    CircleNotes notes = notesAroundClick(program, gear, click, 6);
    std::string recording = program.recording();
    EXPECT_EQ(occurrences(recording, " V 8 " + std::to_string(notes.circle) + " " +
                                         std::to_string(expected) + "\n"),
              1u)
        << recording;
    // A velocity is at most 127 before the volume is added, and never below 0.
    const double loudest = 127 + expected;
    double loudestBefore = 0;
    for (const ReceivedOsc& note : notes.before)
        loudestBefore = std::max(loudestBefore, note.numbers[5]);
    EXPECT_GT(loudestBefore, loudest) << "the notes were this soft before";
    EXPECT_EQ(notes.after.size(), 6u);
    for (const ReceivedOsc& note : notes.after)
        EXPECT_LE(note.numbers[5], loudest);
}

// "IMAGES (*)" shows the images picker and hides the main panels; "CANCEL" hides the picker,
// loading nothing. A click on the TICK slider's place while the panels are hidden sets no tick,
// and a click on the first picture's place after CANCEL loads nothing; the same clicks with the
// panels and the picker shown (the second round) load the picture and set the tick.
TEST(PanelWidgetsClick, ImagesButtonShowsThePickerAndCancelLoadsNothing) {
    ShapesRun program;
    BuiltPanels panels(program.folder);
    Gui& gui = panels.gui();
    ASSERT_NE(gui.imagesButton, nullptr);
    ofVec3f gear = middle(gui.gearToggle), images = middle(gui.imagesButton),
            picture = middle(gui.imagesRadio->getToggles()[0]);
    ofVec3f tick = whole(middle(gui.tickSlider));
    gui.tickSlider->mousePressed(tick.x, tick.y);
    const int expectedTick = static_cast<int>(std::floor(gui.tickSlider->getValue() + 0.5f));
    ofVec3f cancel;
    for (const ofxUIWidget* w : gui.imagesCanvas->getWidgets())
        if (w->getName() == "CANCEL")
            cancel = middle(w);
    const std::string pictureName = gui.imagesRadio->getToggles()[0]->getName();

    program.run([&](const ProgramWindow& window) {
        for (const ofVec3f& point : {gear, images, tick, cancel, picture})
            clickAt(window, point);
        // Shown again, the panels take the click on TICK.
        for (const ofVec3f& point : {gear, images, picture, gear, tick})
            clickAt(window, point);
    });
    // Closing, the program says it stops: every load was sent before.
    std::vector<ReceivedOsc> heard;
    EXPECT_TRUE(await(program.receiver, "/te/stop", -1, heard));
    std::vector<std::vector<std::string>> loaded;
    for (const ReceivedOsc& m : heard)
        if (m.address == "/te/start")
            loaded.push_back(m.texts);
    EXPECT_EQ(loaded, std::vector<std::vector<std::string>>{{pictureName}});
    EXPECT_EQ(occurrences(program.result.output, "image " + pictureName + "\n"), 1u)
        << program.result.output;
    std::string recording = program.recording();
    EXPECT_EQ(occurrences(recording, " V 1 -1 "), 1u) << recording;
    EXPECT_EQ(occurrences(recording, " V 1 -1 " + std::to_string(expectedTick) + "\n"), 1u)
        << recording;
}

// A click on "OSC" in the "DESTINATION" list sends the current melody's notes to OSC, where
// none came while it played on MIDI alone.
TEST(PanelWidgetsClick, DestinationOscSendsTheNotesToOsc) {
    ShapesRun program;
    BuiltPanels panels(program.folder);
    ofVec3f gear = middle(panels.gui().gearToggle);
    ofVec3f osc = entryNamed(panels.gui().destinationRadio, "OSC");
    OscTestReceiver& receiver = program.receiver;
    int circle = -1;
    std::vector<ReceivedOsc> onMidi, onOsc;
    program.run([&](const ProgramWindow& window) {
        window.doubleClick(260, 180);
        press(window.id, "p");
        circle = awaitStart(receiver);
        ASSERT_GE(circle, 0);
        clickAt(window, gear);
        restartCurrent(window, receiver, circle);
        ReceivedOsc m;
        while (receiver.receive(m, 1000))
            onMidi.push_back(m);
        clickAt(window, osc);
        EXPECT_TRUE(awaitNotes(receiver, circle, 4, onOsc));
    });
    EXPECT_TRUE(noteOns(onMidi, -1).empty()) << "notes on OSC before the click";
    std::vector<ReceivedOsc> notes = noteOns(onOsc, -1);
    EXPECT_EQ(notes.size(), 4u);
    for (const ReceivedOsc& note : notes) {
        EXPECT_EQ(note.numbers[0], circle);
        // On the circle's outline (centre 260, 180, radius 70).
        EXPECT_NEAR(std::hypot(note.numbers[2] * ProgramWindow::pictureW - 260,
                               note.numbers[3] * ProgramWindow::pictureH - 180),
                    70, 5);
    }
    std::string recording = program.recording();
    EXPECT_EQ(occurrences(recording, " A 10 " + std::to_string(circle) + "=OSC\n"), 1u)
        << recording;
}

// A click on the "INSTRUMENTS" entry of key 5 puts the current melody on channel 5 of the
// selected port, which its notes on OSC then carry.
TEST(PanelWidgetsClick, InstrumentsEntrySetsTheChannel) {
    ShapesRun program;
    BuiltPanels panels(program.folder);
    Gui& gui = panels.gui();
    ofVec3f gear = middle(gui.gearToggle);
    const size_t channel = 5;
    ofVec3f entry = entryBelow(*gui.soundCanvas, 0, "INSTRUMENTS", 17, channel);
    CircleNotes notes = notesAroundClick(program, gear, entry, 3);
    for (const ReceivedOsc& note : notes.before)
        EXPECT_NE(note.numbers[1], channel) << "on that channel before";
    EXPECT_EQ(notes.after.size(), 3u);
    for (const ReceivedOsc& note : notes.after)
        EXPECT_EQ(note.numbers[1], channel);
    std::string recording = program.recording();
    EXPECT_EQ(occurrences(recording, " V 16 " + std::to_string(notes.circle) + " " +
                                         std::to_string(channel) + "\n"),
              1u)
        << recording;
}

// With the circle and then the square playing, the square is current; a click on the circle's
// "PLAYING" entry makes the circle current, so 'p' then pauses the circle while the square
// plays on.
TEST(PanelWidgetsClick, PlayingEntrySelectsItsMelody) {
    ShapesRun program;
    BuiltPanels panels(program.folder);
    Gui& gui = panels.gui();
    ofVec3f gear = middle(gui.gearToggle);
    auto playingEntry = [&](size_t index) {
        return entryBelow(*gui.globalCanvas, static_cast<float>(gui.spacerWidth), "PLAYING", 2,
                          index);
    };
    OscTestReceiver& receiver = program.receiver;
    int circle = -1, square = -1;
    std::vector<ReceivedOsc> paused, after;
    program.run([&](const ProgramWindow& window) {
        selectCircle(window);
        press(window.id, "p");
        circle = awaitStart(receiver);
        pauseClicks();
        window.doubleClick(90, 80);
        press(window.id, "T T p");
        square = awaitStart(receiver);
        ASSERT_GE(circle, 0);
        ASSERT_GE(square, 0);
        ASSERT_NE(circle, square);
        clickAt(window, gear);
        // The list follows the melodies, whose ids rise in their order.
        clickAt(window, playingEntry(circle < square ? 0 : 1));
        press(window.id, "p");
        EXPECT_TRUE(await(receiver, "/te/track/off", -1, paused));
        EXPECT_TRUE(awaitNotes(receiver, square, 4, after));
    });
    ASSERT_FALSE(paused.empty());
    EXPECT_EQ(paused.back().numbers.at(0), circle);
    EXPECT_EQ(noteOns(after, square).size(), 4u);
    EXPECT_TRUE(noteOns(after, circle).empty());
    std::string recording = program.recording();
    EXPECT_EQ(occurrences(recording, " T " + std::to_string(circle) + "\n"), 1u) << recording;
}

} // namespace
