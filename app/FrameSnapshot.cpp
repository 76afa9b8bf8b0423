/*
 * Copies, under appLock, what a frame shows of the melodies and the status lines, and later draws
 * from those copies with no lock held. copyMelodies fills the reused MelodyFrame vector in list
 * order and gathers the layer shapes that show. copyStatus records the status text, the tempo text
 * and the cross on the nearest melody. The draw methods read only the first melodyCount frames and
 * the copied fields, so each frame has to copy before it draws.
 */
#include "FrameSnapshot.h"

#include "app/InfoLineLayout.h"
#include "engine/Controller.h"
#include "engine/Envelope.h"
#include "engine/Melody.h"
#include "gui/NoteLine.h"
#include "platform/ofGraphics.h"

#include <cstdio>

void FrameSnapshot::copyMelodies(std::list<Melody*>& list, Controller& controller,
                                 const MelodyFrame::View& view, NoteLine* staffView, int position) {
    // Null when there is no melody list or the current position is at its end.
    Melody* selected = controller.melodies && controller.current != controller.melodies->end()
                           ? *controller.current
                           : nullptr;
    // Frames are reused in list order; a melody taking another's place rebuilds its shape.
    if (melodies.size() < list.size())
        melodies.resize(list.size());
    melodyCount = 0;
    anyDrumming = false;
    shownShapes.clear();
    if (staffView)
        staffView->clear();
    for (Melody* m : list) {
        // A melody that is both solo and selected is drawn as solo.
        MelodyFrame::Role role = m == controller.solo ? MelodyFrame::Role::solo
                                 : m == selected      ? MelodyFrame::Role::selected
                                                      : MelodyFrame::Role::other;
        MelodyFrame& frame = melodies[melodyCount++];
        frame.copy(*m, view, role, staffView);
        anyDrumming = anyDrumming || frame.drumming;
        if (frame.shapeShows())
            shownShapes.push_back(frame.layerShape());
    }
    drumPosition = position;
}

void FrameSnapshot::copyStatus(Controller& controller, const MelodyFrame::View& view, bool paused,
                               int bpm, int tick, int baseTick, bool envelopeEditing) {
    Melody* current = controller.getCurrentMelody();
    // While paused, the old strings stay, but statusShown hides them.
    statusShown = !paused;
    if (statusShown) {
        // For example, totalDur 480 with baseTick 125 ms gives 480 × 125 / 1000 = 60 seconds.
        float seconds = current ? current->totalDur * baseTick / 1000.f : 0;
        status = controller.info(seconds);
        char text[64];
        // The text is cut to fit 64 bytes, for example "bpm=120 tick=3/125ms".
        std::snprintf(text, sizeof text, "bpm=%i tick=%i/%ims", bpm, tick, baseTick);
        tempo = text;
        envelopeShown = envelopeEditing;
        quality = current ? current->quality : 0;
    }
    Controller::Position nearest = controller.nearestMelody();
    crossShown = controller.melodies && nearest != controller.melodies->end();
    if (crossShown) {
        // The centre is mapped by the view's scale and offset: x0 10, sx 2 and center.x 50 give
        // 110.
        crossX = view.x0 + view.sx * (*nearest)->center.x;
        crossY = view.y0 + view.sy * (*nearest)->center.y;
    }
}

void FrameSnapshot::drawMelodies(bool moved, bool shapesInLayer) {
    for (size_t i = 0; i < melodyCount; ++i)
        melodies[i].draw(moved ? nullptr : &labels, shapesInLayer);
    labels.draw();
}

void FrameSnapshot::drawLayerShapes() {
    for (size_t i = 0; i < melodyCount; ++i)
        if (melodies[i].shapeShows())
            melodies[i].drawLayerShape();
}

void FrameSnapshot::drawStatus(const Envelope& envelope) {
    if (statusShown) {
        ofSetHexColor(0xaaaaaa);
        ofDrawBitmapString(status, 60, 10);
        ofDrawBitmapString(tempo, InfoLineLayout::tempoX, 30);
        if (envelopeShown)
            envelope.draw(20, 50, 60, 40, quality);
    }
    if (crossShown) {
        ofSetHexColor(0xffdd00);
        // The cross is two 6-pixel strokes centred on the nearest melody.
        ofLine(crossX - 3, crossY, crossX + 3, crossY);
        ofLine(crossX, crossY - 3, crossX, crossY + 3);
    }
}
