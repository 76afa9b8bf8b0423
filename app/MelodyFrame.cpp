/*
 * Splits a melody's frame into a snapshot and its replay: copy reads the melody and the View once
 * and fills fields for the shape, the marker and its satellite, the label and the drum flash, and
 * draw then uses only those fields. draw goes shape, marker, satellite, label, flash, and hands
 * each piece's window area to the label batch's before first, so that gathered labels it could
 * cover are drawn beneath it. Fields tied to a note are refreshed only when copy finds a current
 * note, and draw reads them only behind noteShown.
 */
#include "MelodyFrame.h"

#include "app/LabelBatch.h"
#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "gui/NoteLine.h"
#include "platform/ofGraphics.h"

#include <algorithm>
#include <cstdio>

void MelodyFrame::copy(Melody& m, const View& view, Role role, NoteLine* staffView) {
    bool playing = m.getPlayingState() & 1;
    detailed = view.displayMode == 0;
    filled = view.dark;
    shapeShown = m.highlight != 0 || playing;
    // The current iterator is dereferenced below only when this holds, so a melody without notes
    // or past its last note never reaches it.
    noteShown = m.hasNotes() && m.current != m.notes.end();
    drumming = m.isDrumming();
    ofColor c = m.color;
    const Note* n = noteShown ? *m.current : nullptr;
    int loudness = 0;
    float left = 0;
    bool idle = false;
    int radius = 0;
    if (n) {
        loudness = MelodyFrame::loudness(n->velo, m.veloOffset);
        // left is the counter's share of the note length plus one: counter 2 of dur 3 gives 0.5.
        // Brightness is twice the loudness, so 127 gives 254, still within 255.
        left = n->counter / static_cast<float>(n->dur + 1);
        c.setBrightness(2.f * loudness);
        // Outside detailed mode the radius grows with loudness and left: loudness 127, markerScale
        // 40 and left 0.5 give 127 * 40 / 127 * 0.5 + 3 = 23.
        radius = view.displayMode == 0
                     ? 6
                     : static_cast<int>(loudness * view.markerScale / 127.f * left + 3);
        if (role == Role::solo) {
            if (staffView)
                staffView->copyMelody(m, 0xff0000);
        } else if (role == Role::selected) {
            if (staffView)
                staffView->copyMelody(m, view.displayMode == 0 ? 0xffffff : c.getHex());
        } else if ((m.getPlayingState() & 3) == 0) {
            idle = true;
            radius = 1;
        }
    }
    // This replaces the note brightness the staff view got above. The shape is full or half bright
    // whatever the note's loudness.
    c.setBrightness(view.dark ? 255 : 127);
    shapeColor = c;
    if (shapeShown) {
        highlighted = m.stepHighlight();
        shape.copy(m, view.x0, view.y0, view.sx, view.sy);
    }
    if (!n)
        return;

    at = ofVec3f(view.x0 + view.sx * n->pt.x, view.y0 + view.sy * n->pt.y);
    markerShown = !(idle && view.displayMode != 0);
    satelliteShown = false;
    ring = false;
    if (markerShown) {
        if (const Note* next = m.getNextNote()) {
            ofVec3f q(view.x0 + view.sx * next->pt.x, view.y0 + view.sy * next->pt.y);
            // The marker glides from the note's point to the next one's while the note sounds.
            if (n->dur != 0 && n->counter >= 0)
                at = q - (q - at) * left;
        }
        // A negative note number gets a small dot. Otherwise a radius above 8 is drawn as an
        // outline 6 pixels wide instead of a disc.
        if (n->note < 0)
            radius = 3;
        else
            ring = radius > 8;
        // As beatSin swings from -1 to 1, brightness pulses between 150 and 250. The alpha stays
        // at 50.
        c.setBrightness(50 * view.beatSin + 200);
        markerColor = ofColor(c, 50);
        markerRadius = radius;
        // The satellite circles the marker once per beat.
        if ((radius > 6 && (m.ccFlags & 1)) || (m.ccFlags & 6)) {
            int ch = m.instrument;
            // Outside detailed mode the satellite's radius and distance are the marker radius
            // divided by 1 to 4, taken from the instrument's bits 0-1 and 2-3. With radius 12 and
            // instrument 5, both come out as 6.
            int q = view.displayMode == 0 ? 2 : radius / ((ch & 3) + 1);
            int d = view.displayMode == 0 ? 4 : radius / (((ch & 15) >> 2) + 1);
            c.setBrightness(50);
            satelliteShown = true;
            satelliteColor = ofColor(c, 80);
            satellite = ofVec3f(at.x - d * view.beatSin, at.y + d * view.beatCos);
            satelliteRadius = q;
        }
    }
    c.setBrightness(200);
    labelColor = c;
    label.clear();
    if (view.displayMode == 0) {
        char text[64];
        // snprintf cuts the text at 63 characters. Once the counter is above zero the played note
        // is shown instead of the written one.
        std::snprintf(text, sizeof text, "(%i) %s d %i/%i", m.id,
                      Note::noteString(n->counter > 0 ? n->played : n->note).c_str(), n->dur,
                      n->counter);
        label = text;
    }
    flashShown = m.drumState && m.drumState->hit;
    if (flashShown) {
        // Clearing the flag here means each hit flashes in one frame only.
        m.drumState->hit = false;
        flashX = view.x0 + view.sx * m.center.x;
        flashY = view.y0 + view.sy * m.center.y;
        flashSquare = m.instrument < 0 || (m.instrument & 15) == 10;
    }
}

void MelodyFrame::drawLayerShape() {
    shape.draw(detailed, filled, false, shapeColor);
}

void MelodyFrame::draw(LabelBatch* labels, bool shapeInLayer) {
    // A square around (x, y) reaching r pixels, and a pixel or two for smoothed edges.
    auto around = [](float x, float y, float r) {
        return ofRectangle(x - r - 2, y - r - 2, 2 * r + 4, 2 * r + 4);
    };
    // With the shape already in the layer, only the highlighted shape is drawn again.
    if (shapeShown && (highlighted || !shapeInLayer)) {
        if (labels)
            labels->before(shape.area());
        shape.draw(detailed, filled, highlighted, shapeColor);
    }
    if (!noteShown)
        return;
    if (markerShown) {
        if (labels)
            labels->before(around(at.x, at.y, markerRadius + (ring ? 3.f : 0.f)));
        if (ring) {
            ofNoFill();
            ofSetLineWidth(6);
        }
        ofSetColor(markerColor);
        ofCircle(at.x, at.y, markerRadius);
        // Fill and line width go back to their defaults, so the ring's outline style does not
        // reach the satellite or the flash.
        ofFill();
        ofSetLineWidth(1);
        if (satelliteShown) {
            if (labels)
                labels->before(around(satellite.x, satellite.y, satelliteRadius));
            ofSetColor(satelliteColor);
            ofCircle(satellite.x, satellite.y, satelliteRadius);
        }
    }
    // Set even when there is no label: the flash below is drawn in this colour too. The label sits
    // 10 pixels below the marker.
    ofSetColor(labelColor);
    if (!label.empty()) {
        if (labels)
            labels->add(label, at.x, at.y + 10);
        else
            ofDrawBitmapString(label, at.x, at.y + 10);
    }
    if (flashShown) {
        if (labels)
            labels->before(around(flashX, flashY, 15));
        if (flashSquare)
            ofRect(flashX - 10, flashY - 10, 20, 20);
        else
            ofCircle(flashX, flashY, 15);
    }
}

int MelodyFrame::loudness(int velocity, int veloOffset) {
    // The sum is taken in long long so that no int pair can overflow. For example, velocity 100
    // with offset INT_MAX clamps to 127.
    long long sum = static_cast<long long>(velocity) + veloOffset;
    return static_cast<int>(std::clamp<long long>(sum, 0, 127));
}
