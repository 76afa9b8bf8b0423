/*
 * Keeps the image for an OpenGL texture that is created lazily. allocate and the load methods only
 * record the size, format and pixels; makeReady, called by each method that draws, binds or
 * copies, creates the texture and uploads them. Screen copies mark their rows as bottom-up so draw
 * flips them, and the content size can cover just part of the allocation. release deletes the
 * texture only while a GLX context is current.
 */
#include "ofTexture.h"

#include "ofAppRunner.h"

#include <GL/glx.h>

#include <algorithm>
#include <utility>

namespace {
size_t bytesPerTexel(int glFormat) {
    // GL_ALPHA is one byte of coverage; every other format counts as three bytes of RGB.
    return glFormat == GL_ALPHA ? 1 : 3;
}
} // namespace

ofTexture::~ofTexture() {
    release();
}

ofTexture::ofTexture(ofTexture&& other) noexcept {
    *this = std::move(other);
}

ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
    if (this == &other)
        return *this;
    // The moved-from object's id is zeroed, so only this object deletes the texture.
    release();
    allocatedWidth = std::exchange(other.allocatedWidth, 0);
    allocatedHeight = std::exchange(other.allocatedHeight, 0);
    format = other.format;
    contentWidth = std::exchange(other.contentWidth, 0);
    contentHeight = std::exchange(other.contentHeight, 0);
    rowsFromBottom = other.rowsFromBottom;
    pendingPixels = std::move(other.pendingPixels);
    other.pendingPixels.clear();
    id = std::exchange(other.id, 0);
    storageSized = std::exchange(other.storageSized, false);
    return *this;
}

void ofTexture::allocate(int width, int height, int glFormat) {
    allocatedWidth = contentWidth = std::max(width, 0);
    allocatedHeight = contentHeight = std::max(height, 0);
    format = glFormat;
    pendingPixels.clear();
    // No GL work here; the cleared flag makes the next makeReady size the storage again.
    storageSized = false;
}

void ofTexture::loadData(const unsigned char* rgb, int width, int height) {
    loadPixels(rgb, width, height, GL_RGB);
}

void ofTexture::loadAlpha(const unsigned char* coverage, int width, int height) {
    loadPixels(coverage, width, height, GL_ALPHA);
}

void ofTexture::loadPixels(const unsigned char* data, int width, int height, int glFormat) {
    if (width != allocatedWidth || height != allocatedHeight || format != glFormat)
        allocate(width, height, glFormat);
    // data must hold width × height texels in the given format, e.g. 4 × 2 RGB reads 24 bytes.
    pendingPixels.assign(data, data + static_cast<size_t>(allocatedWidth) * allocatedHeight *
                                          bytesPerTexel(format));
    contentWidth = allocatedWidth;
    contentHeight = allocatedHeight;
    rowsFromBottom = false;
}

void ofTexture::loadScreenData(int x, int y, int width, int height) {
    width = std::min(width, allocatedWidth);
    height = std::min(height, allocatedHeight);
    if (width <= 0 || height <= 0)
        return;
    makeReady();
    // GL counts window rows from the bottom.
    glBindTexture(GL_TEXTURE_2D, id);
    // With a window height of 600, y 10 and height 100, the copy's bottom is GL row 490.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, ofGetHeight() - y - height, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
    contentWidth = width;
    contentHeight = height;
    rowsFromBottom = true;
}

void ofTexture::draw(float x, float y, float width, float height) {
    if (!isAllocated())
        return;
    makeReady();
    // Only the filled part is shown: content of 200 in an allocation of 256 gives 0.78125.
    float right = static_cast<float>(contentWidth) / allocatedWidth;
    float bottom = static_cast<float>(contentHeight) / allocatedHeight;
    // A screen copy holds the lowest window row at texture row 0, so the quad's top takes the
    // upper texture coordinate.
    float topRow = rowsFromBottom ? bottom : 0;
    float bottomRow = rowsFromBottom ? 0 : bottom;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
    glBegin(GL_QUADS);
    glTexCoord2f(0, topRow);
    glVertex2f(x, y);
    glTexCoord2f(right, topRow);
    glVertex2f(x + width, y);
    glTexCoord2f(right, bottomRow);
    glVertex2f(x + width, y + height);
    glTexCoord2f(0, bottomRow);
    glVertex2f(x, y + height);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void ofTexture::bind() {
    makeReady();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
}

void ofTexture::unbind() {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// Makes the card's texture at the allocated size and uploads pixels still waiting.
void ofTexture::makeReady() {
    if (id == 0) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are tightly packed: an RGB row of width 5 is 15 bytes, not a multiple of the default 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!storageSized || !pendingPixels.empty()) {
        // Black until loaded: the trails are drawn once before the first screen copy.
        pendingPixels.resize(static_cast<size_t>(allocatedWidth) * allocatedHeight *
                             bytesPerTexel(format));
        glTexImage2D(GL_TEXTURE_2D, 0, format, allocatedWidth, allocatedHeight, 0, format,
                     GL_UNSIGNED_BYTE, pendingPixels.data());
        // Assigning an empty vector frees the buffer rather than only emptying it.
        pendingPixels = {};
        storageSized = true;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The card's texture goes with the context; without one there is nothing to delete.
void ofTexture::release() {
    // Deleting needs a current context; without one the id is just forgotten.
    if (id != 0 && glXGetCurrentContext())
        glDeleteTextures(1, &id);
    id = 0;
}
