#pragma once

#include "app/LabelBatch.h"
#include "app/MelodyFrame.h"

#include <cstddef>
#include <list>
#include <string>
#include <vector>

class Controller;
class Envelope;
class Melody;
class NoteLine;

// What one frame shows of the melody collection and in its status lines, copied while the
// frame holds appLock and drawn after it has let go of it, so that the timing threads never
// wait on the drawing. The frames of the melodies are kept from one frame to the next, so
// that a melody's shape is rebuilt only when the melody or the picture's placement changes.
//
// Threads: main thread only. copyMelodies and copyStatus run with appLock held: they read the
// melody list, the notes, the controller and the drum cycle, and count the highlights down
// and clear the drum hit flags as drawing them does. drawMelodies and drawStatus run with no
// lock held and read only what was copied.
class FrameSnapshot {
public:
    // Every melody of the list, in list order, and the drum cycle position. With a staff view,
    // hands it the solo and the selected melody.
    void copyMelodies(std::list<Melody*>& melodies, Controller& controller,
                      const MelodyFrame::View& view, NoteLine* staffView, int drumPosition);
    // The status lines: the controller's status and the tempo unless paused, the envelope
    // editor's quality when it is shown, and the cross on the melody nearest the mouse.
    void copyStatus(Controller& controller, const MelodyFrame::View& view, bool paused, int bpm,
                    int tick, int baseTick, bool envelopeEditing);

    // Draws the melodies in list order. Their labels are gathered and drawn in batches where
    // nothing moves the drawing: they are drawn as late as the order of drawing allows. With
    // shapesInLayer the shapes were drawn with drawLayerShapes into a layer under this drawing
    // already: only highlighted ones are drawn again, with what moves.
    void drawMelodies(bool moved, bool shapesInLayer = false);
    // The shapes that show, in list order, as drawLayerShapes draws them.
    const std::vector<MelodyFrame::LayerShape>& layerShapes() const { return shownShapes; }
    void drawLayerShapes();
    void drawStatus(const Envelope& envelope);
    // The length of the tempo text drawStatus draws; 0 when it draws none.
    size_t tempoChars() const { return statusShown ? tempo.size() : 0; }

    bool anyDrumming = false;
    int drumPosition = 0;

private:
    std::vector<MelodyFrame> melodies;
    std::vector<MelodyFrame::LayerShape> shownShapes;
    LabelBatch labels;
    size_t melodyCount = 0;
    bool statusShown = false;
    std::string status;
    std::string tempo;
    bool envelopeShown = false;
    int quality = 0;
    bool crossShown = false;
    float crossX = 0, crossY = 0;
};
