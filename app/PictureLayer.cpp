/*
 * Keeps the rarely changing drawing in an offscreen buffer and redraws it only when the scene or
 * shapes differ from those it was last drawn with.
 */
#include "PictureLayer.h"

bool PictureLayer::show(const Scene& scene, const std::vector<MelodyFrame::LayerShape>& shapes,
                        const std::function<void()>& draw) {
    bool sized = buffer.isAllocated() && buffer.getWidth() == scene.width &&
                 buffer.getHeight() == scene.height;
    if (!sized) {
        // A freshly allocated buffer holds nothing drawn yet.
        drawn = false;
        if (!buffer.allocate(scene.width, scene.height))
            return false;
    }
    // Scene has no !=, hence the negated ==.
    if (!drawn || !(scene == drawnScene) || shapes != drawnShapes) {
        buffer.begin();
        draw();
        buffer.end();
        drawn = true;
        drawnScene = scene;
        drawnShapes = shapes;
    }
    buffer.draw();
    return true;
}
