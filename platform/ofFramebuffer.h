#pragma once

#include <GL/gl.h>

// An offscreen picture of the window's size, drawn into like the window and copied onto it,
// pixel for pixel, in one step: what changes rarely is drawn here once and shown in every
// frame. Drawing here gives the pixels drawing into the window gives. Main thread, inside a
// frame.
class ofFramebuffer {
public:
    ofFramebuffer() = default;
    ~ofFramebuffer();
    ofFramebuffer(const ofFramebuffer&) = delete;
    ofFramebuffer& operator=(const ofFramebuffer&) = delete;

    // Makes it width x height pixels, its content undefined until drawn; true when ready. False
    // where the graphics card offers no offscreen drawing: the caller draws into the window.
    bool allocate(int width, int height);
    bool isAllocated() const;
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Drawing between begin and end goes here, in the window's coordinates.
    void begin();
    void end();
    // Copies it over the window's lower left corner, unblended, whatever transform and colour
    // drawing uses; only the scissor box, when on, limits it.
    void draw();

private:
    void release();

    GLuint framebuffer = 0;
    GLuint texture = 0;
    int width = 0, height = 0;
    // The GL context the objects belong to.
    const void* context = nullptr;
    GLint previousFramebuffer = 0;
};
