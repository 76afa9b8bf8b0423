#pragma once

#include "platform/ofColor.h"
#include "platform/ofOutline.h"
#include "platform/ofRectangle.h"
#include "platform/ofVec3f.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Melody;

// What a melody shows of its shape on the screen: its outline, the path through its notes, the
// note dots and the centre cross. The frame copies it from the melody while it holds appLock
// and draws it once the lock is released. It is copied again only when the melody's shape
// stamp says it was edited, and the outline and the note path are kept as vertex arrays,
// rebuilt only then or when the picture's placement changes. The arrays leave out points within
// half a window pixel of the point before: a photograph's outline drawn smaller than the
// photograph costs what the window shows of it, not what the photograph holds.
//
// Threads: main thread only; copy runs under appLock, draw without any lock.
class MelodyShape {
public:
    // Takes what the drawing needs of the melody, for a picture whose point (x, y) lands at
    // (x0 + sx * x, y0 + sy * y) in the window. Only reads the melody.
    void copy(const Melody& melody, float x0, float y0, float sx, float sy);
    // Draws what was copied: the note path, and with detailed the outline, the note dots and the
    // centre cross; filled fills the shapes, more solidly the further the melody has moved from
    // where it was made; highlighted draws in white, with the dots of beat notes red. A melody
    // without notes shows its outline alone.
    void draw(bool detailed, bool filled, bool highlighted, ofColor color);
    // The window rectangle that all its drawing falls in, for what was copied last.
    ofRectangle area();
    // The melody's shape stamp when it was copied last.
    uint64_t stamp() const { return copiedStamp; }

private:
    // What the drawing uses of a note.
    struct NoteMark {
        ofVec3f pt;
        bool sounding; // velocity not 0: on the path and dotted
        bool onBeat;   // synlev not 0: a red dot when accented
    };

    float screenX(float x) const { return x0 + sx * x; }
    float screenY(float y) const { return y0 + sy * y; }
    void rebuild();
    void drawOutline();

    float x0 = 0, y0 = 0, sx = 0, sy = 0;
    // No melody has stamp 0.
    uint64_t copiedStamp = 0;
    std::vector<ofVec3f> points;
    std::vector<NoteMark> notes;
    ofVec3f center, origin;
    bool changed = true;
    // The note path runs through the outline's points in their order.
    bool pathOnOutline = false;
    ofOutline outline;
    ofOutline path;
    // The outline's and the notes' points on the screen lie in it.
    float left = 0, top = 0, right = 0, bottom = 0;
};
