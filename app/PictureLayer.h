#pragma once

#include "app/MelodyFrame.h"
#include "platform/ofFramebuffer.h"
#include "platform/ofRectangle.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the frame shows that changes rarely (the window's ground, the picture, the status band
// and the melodies' outlines) drawn offscreen and copied into every frame, so that each frame
// draws only what moves over it. It is drawn again only when what it shows changes: a
// melody's shape, place or colour, which melodies show, the picture, its place in the window,
// the window size, the display mode or the pause.
//
// Threads: main thread only, inside a frame.
class PictureLayer {
public:
    // What the layer shows apart from the shapes.
    struct Scene {
        int width = 0, height = 0;
        ofRectangle picture;
        uint64_t pictureStamp = 0;
        int displayMode = 0;
        bool paused = false;

        bool operator==(const Scene& o) const {
            return width == o.width && height == o.height && picture == o.picture &&
                   pictureStamp == o.pictureStamp && displayMode == o.displayMode &&
                   paused == o.paused;
        }
    };

    // Copies the layer for the scene and shapes into the window, first drawing it with draw
    // when it was drawn for other ones. False, drawing nothing, where no offscreen drawing is
    // to be had: the caller then draws all of it into the window.
    bool show(const Scene& scene, const std::vector<MelodyFrame::LayerShape>& shapes,
              const std::function<void()>& draw);
    // Draws the layer afresh at the next show, whatever it shows.
    void forget() { drawn = false; }

private:
    ofFramebuffer buffer;
    bool drawn = false;
    Scene drawnScene;
    std::vector<MelodyFrame::LayerShape> drawnShapes;
};
