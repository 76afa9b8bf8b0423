#pragma once

#include "engine/MelodyShape.h"
#include "platform/ofColor.h"
#include "platform/ofVec3f.h"

#include <cstdint>
#include <string>

class LabelBatch;
class Melody;
class NoteLine;

// What one frame shows of one melody: its shape, the marker on its sounding note with the
// controller satellite, its label and the flash of a drum hit. copy takes it all from the
// melody while the frame holds appLock; draw then draws it with no lock held, in the order and
// with the drawing style the frame always used.
//
// Threads: main thread only; copy runs under appLock, draw without any lock.
class MelodyFrame {
public:
    // How the frame draws the melodies: where the picture lies (a picture point (x, y) lands
    // at (x0 + sx * x, y0 + sy * y)), the window height / 20 that scales the markers, the
    // display mode, whether it is a dark one, and where the beat is (sine and cosine of its
    // phase).
    struct View {
        float x0, y0, sx, sy;
        int markerScale;
        int displayMode;
        bool dark;
        float beatSin, beatCos;
    };
    // The melody's part in the collection: the solo melody, the selected one, or another.
    enum class Role { solo, selected, other };
    // What an offscreen layer of the shapes holds of the melody: its shape as the melody's
    // stamp gives it, unhighlighted, in its colour.
    struct LayerShape {
        uint64_t stamp;
        ofColor color;

        bool operator==(const LayerShape& o) const { return stamp == o.stamp && color == o.color; }
    };

    // Takes what the frame shows of the melody. Counts its highlight down and clears its drum
    // hit flag, as drawing it does. With a staff view, hands it the solo or selected melody.
    void copy(Melody& melody, const View& view, Role role, NoteLine* staffView);
    // Draws it; the label goes to labels when given, and they are drawn before anything of
    // this melody that may cover one of them. With shapeInLayer the shape was drawn into the
    // layer under this drawing already, and is drawn again only while highlighted (over the
    // same pixels, which it then colours white).
    void draw(LabelBatch* labels, bool shapeInLayer = false);
    // Whether the shape shows this frame; layerShape says how the layer holds it.
    bool shapeShows() const { return shapeShown; }
    LayerShape layerShape() const { return {shape.stamp(), shapeColor}; }
    // Draws the shape as the layer holds it.
    void drawLayerShape();

    // How loud the marker shows a note: its velocity plus the melody's volume offset, which
    // may be any int, within 0..127.
    static int loudness(int velocity, int veloOffset);

    // A drum part with at least one hit per cycle.
    bool drumming = false;

private:
    bool shapeShown = false;
    bool detailed = false;
    bool filled = false;
    bool highlighted = false;
    ofColor shapeColor;
    MelodyShape shape;
    // The rest is shown only for a melody with a current note.
    bool noteShown = false;
    // Where the marker and the label go.
    ofVec3f at;
    bool markerShown = false;
    int markerRadius = 0;
    bool ring = false;
    ofColor markerColor;
    bool satelliteShown = false;
    ofVec3f satellite;
    int satelliteRadius = 0;
    ofColor satelliteColor;
    ofColor labelColor;
    std::string label;
    bool flashShown = false;
    bool flashSquare = false;
    float flashX = 0, flashY = 0;
};
