/*
 * Wraps one framebuffer object with an RGBA8 colour texture, both tied to the GL context that was
 * current when they were allocated. allocate first releases any earlier objects, then checks the
 * size, the context and offscreen support. It builds the texture and framebuffer and restores the
 * previous binding, and undoes everything if the framebuffer is incomplete. begin and end must
 * come in pairs: begin saves the draw binding that end restores. draw blits the texture pixel for
 * pixel to whatever draw framebuffer is bound, and restores the read binding afterwards.
 */
#include "ofFramebuffer.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>

namespace {
// Framebuffer objects are core from GL 3.0 on and an extension before.
bool offscreenSupported() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // atoi reads the leading major number, so "4.6.0 ..." gives 4; a null string counts as no
    // support.
    if (version && std::atoi(version) >= 3)
        return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object");
}
} // namespace

ofFramebuffer::~ofFramebuffer() {
    release();
}

bool ofFramebuffer::isAllocated() const {
    // False while another context is current, since the objects belong only to the one they were
    // made in.
    return framebuffer != 0 && context == glXGetCurrentContext();
}

bool ofFramebuffer::allocate(int newWidth, int newHeight) {
    release();
    // Fails before anything is created, for example at 0 x 480 or with no current context.
    if (newWidth <= 0 || newHeight <= 0 || !glXGetCurrentContext() || !offscreenSupported())
        return false;
    context = glXGetCurrentContext();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest filtering on both sides keeps the pixels exact. The texture also has no mipmaps,
    // which GL's default minification filter would need.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Null data gives storage with no content, which is why the content stays undefined until
    // drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, newWidth, newHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint previous = 0;
    // Restored afterwards, so allocating between another framebuffer's begin and end leaves that
    // binding in place.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    // An incomplete framebuffer frees both objects; width and height stay 0.
    if (!complete) {
        release();
        return false;
    }
    width = newWidth;
    height = newHeight;
    return true;
}

void ofFramebuffer::begin() {
    // Saved on each call, so pairs must not nest: a second begin would save this framebuffer as
    // the one to go back to.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void ofFramebuffer::end() {
    glBindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
}

void ofFramebuffer::draw() {
    GLint reading = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Source and destination rectangles are the same size, so this is a 1:1 copy to the lower left
    // corner. A blit ignores transforms, colour and blending.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reading);
}

// The objects go with their context; without it there is nothing to delete.
void ofFramebuffer::release() {
    // Names only mean something in their own context. In any other context the handles are only
    // forgotten, never deleted.
    if (context && context == glXGetCurrentContext()) {
        if (framebuffer != 0)
            glDeleteFramebuffers(1, &framebuffer);
        if (texture != 0)
            glDeleteTextures(1, &texture);
    }
    framebuffer = texture = 0;
    width = height = 0;
    context = nullptr;
}
