#include "app/testApp.h"
#include "platform/ofxUIBox.h"
#include "platform/ofxUICanvas.h"
#include "support/ChildProcess.h"
#include "support/OscTestReceiver.h"
#include "support/ProgramWindow.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

// The real program steered with the mouse in its window. The shapes picture (400 x 300) is
// scaled onto the whole window, so a picture point is clicked at its scaled window point.
namespace {
constexpr int pictureW = ProgramWindow::pictureW, pictureH = ProgramWindow::pictureH;

// Every message that arrives within ms milliseconds.
std::vector<ReceivedOsc> listen(OscTestReceiver& receiver, int ms) {
    std::vector<ReceivedOsc> heard;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ReceivedOsc message;
    while (std::chrono::steady_clock::now() < end)
        if (receiver.receive(message, 50))
            heard.push_back(message);
    return heard;
}

// A melody's note-ons: where its notes lie on the picture and their pitches.
struct Heard {
    int count = 0;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    int lowest = 1000, highest = -1;
};

Heard noteOns(const std::vector<ReceivedOsc>& messages, int melodyId) {
    Heard h;
    for (const ReceivedOsc& m : messages) {
        if (m.address != "/te/note/on" || m.numbers.size() < 7 || m.numbers[0] != melodyId)
            continue;
        ++h.count;
        // Positions come as parts of the picture's width and height.
        double x = m.numbers[2] * pictureW, y = m.numbers[3] * pictureH;
        h.minX = std::min(h.minX, x);
        h.maxX = std::max(h.maxX, x);
        h.minY = std::min(h.minY, y);
        h.maxY = std::max(h.maxY, y);
        h.lowest = std::min(h.lowest, static_cast<int>(m.numbers[4]));
        h.highest = std::max(h.highest, static_cast<int>(m.numbers[4]));
    }
    return h;
}

std::set<int> melodyIds(const std::vector<ReceivedOsc>& messages) {
    std::set<int> ids;
    for (const ReceivedOsc& m : messages)
        if (m.address == "/te/note/on" && !m.numbers.empty())
            ids.insert(static_cast<int>(m.numbers[0]));
    return ids;
}

// Notes inside the box (x0, y0)..(x1, y1) of the picture, with a margin for the outline.
void expectWithin(const Heard& h, double x0, double y0, double x1, double y1,
                  const std::string& what) {
    const double margin = 4;
    EXPECT_GT(h.count, 0) << what;
    EXPECT_GE(h.minX, x0 - margin) << what;
    EXPECT_LE(h.maxX, x1 + margin) << what;
    EXPECT_GE(h.minY, y0 - margin) << what;
    EXPECT_LE(h.maxY, y1 + margin) << what;
}

std::string config(const OscTestReceiver& receiver) {
    return "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
           "\ntick=50\navar=0\nbpm=240\nmaxNoteDuration=6\nmaxPauseDuration=6\n";
}

// What a performer does with the left button: a double click selects the shape under the
// pointer (which the keys then start), a click sends the selected melody on from its note
// nearest the pointer, and a drag moves the melody over the picture, lower in pitch further
// down, while the others stay.
TEST(Mouse, DoubleClickSelectsClickJumpsDragMoves) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(config(receiver));
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> circle, jump, square, dragged;
    int circleId = -1;
    double targetX = 0, targetY = 0;
    ChildResult r = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
        ProgramWindow window = openWindow(receiver, pid);
        ASSERT_GT(window.width, 0);
        // The big circle (centre 260, 180, radius 70); T T: the selected melody sends to OSC
        // as well, p starts it.
        window.moveTo(260, 180);
        window.mouse("click --repeat 2 --delay 80 1");
        press(window.id, "T T p");
        circle = listen(receiver, 1500);
        std::set<int> ids = melodyIds(circle);
        ASSERT_EQ(ids.size(), 1u);
        circleId = *ids.begin();
        // A click on the circle's outline opposite the note it plays: it goes on from there.
        const ReceivedOsc* last = nullptr;
        for (const ReceivedOsc& m : circle)
            if (m.address == "/te/note/on")
                last = &m;
        double dx = 260 - last->numbers[2] * pictureW, dy = 180 - last->numbers[3] * pictureH;
        targetX = 260 + 70 * dx / std::hypot(dx, dy);
        targetY = 180 + 70 * dy / std::hypot(dx, dy);
        pauseClicks();
        window.moveTo(targetX, targetY);
        window.mouse("click 1");
        jump = listen(receiver, 600);
        // The square (40, 40 to 140, 120), selected and started the same way.
        pauseClicks();
        window.moveTo(90, 80);
        window.mouse("click --repeat 2 --delay 80 1");
        press(window.id, "T T p");
        square = listen(receiver, 1500);
        // The square dragged 100 picture pixels down, in steps.
        pauseClicks();
        window.mouse("mousedown 1");
        for (int step = 1; step <= 5; ++step)
            window.moveTo(90, 80 + 20 * step);
        window.mouse("mouseup 1");
        listen(receiver, 500);
        dragged = listen(receiver, 1500);
        press(window.id, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;

    expectWithin(noteOns(circle, circleId), 190, 110, 330, 250, "circle");
    double nearest = 1e9;
    for (const ReceivedOsc& m : jump)
        if (m.address == "/te/note/on" && m.numbers.size() >= 7 && m.numbers[0] == circleId)
            nearest = std::min(nearest, std::hypot(m.numbers[2] * pictureW - targetX,
                                                   m.numbers[3] * pictureH - targetY));
    EXPECT_LT(nearest, 10) << "clicked at " << targetX << ", " << targetY;

    std::set<int> both = melodyIds(square);
    ASSERT_EQ(both.size(), 2u) << r.output;
    both.erase(circleId);
    ASSERT_EQ(both.size(), 1u);
    int squareId = *both.begin();
    Heard before = noteOns(square, squareId);
    expectWithin(before, 40, 40, 140, 120, "square");
    Heard after = noteOns(dragged, squareId);
    expectWithin(after, 40, 140, 140, 220, "dragged square");
    EXPECT_LT(after.highest, before.lowest);
    // The circle stayed where it was.
    expectWithin(noteOns(dragged, circleId), 190, 110, 330, 250, "circle after the drag");
}

// The right button samples the picture's colour under the pointer into the current melody's
// synthesiser envelope.
TEST(Mouse, RightClickSendsTheColourAsEnvelope) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(config(receiver));
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> heard;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        ProgramWindow window = openWindow(receiver, pid);
        ASSERT_GT(window.width, 0);
        // The black background, then the big circle, drawn in red 60, green 230, blue 90.
        window.moveTo(360, 20);
        window.mouse("click 3");
        pauseClicks();
        window.moveTo(260, 180);
        window.mouse("click 3");
        heard = listen(receiver, 1000);
        press(window.id, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<double>> envelopes;
    for (const ReceivedOsc& m : heard)
        if (m.address == "/te/adsr/all")
            envelopes.push_back(m.numbers);
    ASSERT_EQ(envelopes.size(), 2u) << r.output;
    EXPECT_EQ(envelopes[0][0], envelopes[1][0]);
    // Amp is the lightness (r + g + b) / 3 on a 0..100 scale; the colour values times ten.
    EXPECT_EQ(std::vector<double>(envelopes[0].begin() + 1, envelopes[0].end()),
              (std::vector<double>{0, 0, 0, -1, 0, -1}));
    EXPECT_EQ(std::vector<double>(envelopes[1].begin() + 1, envelopes[1].end()),
              (std::vector<double>{49, 600, 2300, -1, 900, -1}));
    EXPECT_NE(r.output.find("r=0 g=0 b=0 amp=0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("r=60 g=230 b=90 amp=49\n"), std::string::npos) << r.output;
}

// The middle of the toggle that follows a wide spacer, a caption and a spacer at the top of a
// main panel (PLAY on the melody panel, PAUSE (F5) on the global panel), in window pixels.
float firstToggleMiddle(ofxUIFontSize captionSize) {
    const float pad = ofxUICanvas::padding;
    return 40 + pad + 10 + pad + ofxUIFont::get(captionSize).lineHeight() + pad + 1 + pad +
           ofxUIBox::heightFor(ofxUIFont::get(ofxUIFontSize::small)) / 2;
}

// Selects the big circle, sending to OSC as well, and shows the panels with the gear; the
// melody is not started.
void showPanelsForCircle(const ProgramWindow& window) {
    selectCircle(window);
    pauseClicks();
    window.clickWindowPoint(16, 16);
}

// The panels under real clicks: the gear shows them, PLAY starts the selected melody and
// PAUSE (F5) stops all playing.
TEST(Mouse, PanelButtonsPlayAndPause) {
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(config(receiver));
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> before, playing, paused;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        ProgramWindow window = openWindow(receiver, pid);
        ASSERT_GT(window.width, 0);
        showPanelsForCircle(window);
        before = listen(receiver, 800);
        window.clickWindowPoint(100, firstToggleMiddle(ofxUIFontSize::small));
        playing = listen(receiver, 1500);
        pauseClicks();
        window.clickWindowPoint(700, firstToggleMiddle(ofxUIFontSize::medium));
        listen(receiver, 500);
        paused = listen(receiver, 1000);
        press(window.id, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(melodyIds(before).empty());
    EXPECT_EQ(melodyIds(playing).size(), 1u) << r.output;
    EXPECT_TRUE(melodyIds(paused).empty());
}

// The middle of the melody panel's MUTE toggle, measured on the panels the program builds.
ofVec3f muteToggleMiddle() {
    testApp app("");
    app.gui.init(&app, app.settings);
    return app.gui.muteToggle->getRect().getCenter();
}

// A real click on MUTE silences the playing melody, its notes going on without sound; a second
// click lets it sound again.
TEST(Mouse, PanelMuteToggleSilencesTheMelodyAndBack) {
    ofVec3f mute = muteToggleMiddle();
    OscTestReceiver receiver;
    std::string folder = makeTempFolder(config(receiver));
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> playing, muted, unmuted;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        ProgramWindow window = openWindow(receiver, pid);
        ASSERT_GT(window.width, 0);
        showPanelsForCircle(window);
        pauseClicks();
        window.clickWindowPoint(100, firstToggleMiddle(ofxUIFontSize::small));
        playing = listen(receiver, 1500);
        for (std::vector<ReceivedOsc>* heard : {&muted, &unmuted}) {
            pauseClicks();
            window.clickWindowPoint(mute.x, mute.y);
            listen(receiver, 500);
            *heard = listen(receiver, 1500);
        }
        press(window.id, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(melodyIds(playing).size(), 1u) << r.output;
    EXPECT_TRUE(melodyIds(muted).empty()) << r.output;
    EXPECT_EQ(melodyIds(unmuted), melodyIds(playing)) << r.output;
}

} // namespace
