/*
 * Steps the overlay's mode and the selection from keys, and draws a list of melodies in the top
 * right corner. copy snapshots the rows for the mode in force, with markers, colours and volume
 * bars, and draw paints only that snapshot. This lets a mode change between copy and draw leave
 * the frame unchanged.
 */
#include "TabMenu.h"

#include "engine/Controller.h"
#include "engine/Melody.h"
#include "platform/ofGraphics.h"
#include "platform/ofKeys.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int modeCount = 3;
// The playing states each mode lists: playing or marked, drumming.
constexpr int modeMasks[modeCount] = {0, 1 | 4, 2};
// How many frames a melody stepped to stays highlighted.
constexpr int highlightFrames = 10;
constexpr int boxWidth = 200, rowHeight = 15;
} // namespace

// Tab cycles 0, 1, 2, 0 even with no controller.
void TabMenu::control(int key) {
    if (key == OF_KEY_TAB) {
        mode = (mode + 1) % modeCount;
        return;
    }
    if (!controller)
        return;
    // Hidden mode, a solo melody, or any key other than Up and Down passes the key to the
    // collection.
    if (mode == 0 || controller->solo || (key != OF_KEY_UP && key != OF_KEY_DOWN)) {
        controller->control(key);
        return;
    }
    if (key == OF_KEY_UP)
        controller->prevPlaying(modeMasks[mode]);
    else
        controller->nextPlaying(modeMasks[mode]);
    // The melody reached is highlighted so the step shows on screen.
    if (Melody* selected = controller->getCurrentMelody())
        selected->highlight = highlightFrames;
}

void TabMenu::copy() {
    // shownMode lets draw match the rows even if mode changes before it runs.
    shownMode = mode;
    rows.clear();
    if (shownMode == 0 || !controller || !controller->melodies)
        return;
    Melody* selected = controller->melodies->empty() ? nullptr : *controller->current;
    for (Melody* m : *controller->melodies) {
        int state = m->getPlayingState();
        if (!(state & modeMasks[shownMode]))
            continue;
        // Solo takes precedence over selected for both the marker and the colour.
        const char* marker = m == controller->solo ? "*" : m == selected ? "+" : " ";
        int colour = m == controller->solo ? 0xaa0000 : m == selected ? 0x007700 : 0x000033;
        bool playing = state & 1;
        // Listed melodies that are not playing are greyed out.
        if (!playing)
            colour = 0x777777;
        char text[256];
        std::snprintf(text, sizeof text, "%2i%s%s", m->id, marker,
                      (shownMode == 1 ? m->instrInfo() : m->drumInfo()).c_str());
        // A volume set past the slider's ends still gives a bar within the row.
        int bar =
            shownMode == 1 && playing ? (std::clamp(m->veloOffset, -127, 127) + 127) / 16 : -1;
        rows.push_back({text, colour, bar});
    }
}

void TabMenu::draw(int width, int /*height*/) {
    if (shownMode == 0)
        return;
    ofPushStyle();
    ofFill();
    ofSetHexColor(shownMode == 1 ? 0xffffff : 0xffddaa);
    int left = width - boxWidth;
    if (rows.empty()) {
        // With no rows, one 18-pixel box holds the notice.
        ofRect(left, 0, boxWidth, 18);
        ofSetHexColor(0x000000);
        texts.add("No matching melodies", left + 2, 15);
    } else {
        ofRect(left, 0, boxWidth, rows.size() * rowHeight + 3);
        // The bars and the texts lie side by side: the texts go as one batch.
        int y = 0;
        for (const Row& row : rows) {
            y += rowHeight;
            ofSetHexColor(row.colour);
            // The bar stands on the row's text baseline and rises bar pixels.
            if (row.bar > 0)
                ofRect(left + 2, y - row.bar, 8, row.bar);
            texts.add(row.text, left + 12, y);
        }
    }
    // The batch is drawn after every rectangle, so the text lies on top of the box and the bars.
    texts.draw();
    ofPopStyle();
}
