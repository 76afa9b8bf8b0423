#pragma once

#include <GL/gl.h>

#include <vector>

// A picture held by the graphics card, drawn as a textured rectangle; sizes need not be powers of
// two. Allocating and loading pixels need no GL context: the card's texture is made and filled on
// first use inside a frame (drawing, or copying the screen). Main thread only.
class ofTexture {
public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;
    ofTexture(ofTexture&& other) noexcept;
    ofTexture& operator=(ofTexture&& other) noexcept;

    // Room for width x height texels of the GL format (GL_RGB), black until something is loaded.
    void allocate(int width, int height, int glFormat);
    // Copies RGB pixels, rows from the top, 3 bytes a pixel, no row padding; the texture takes
    // their size.
    void loadData(const unsigned char* rgb, int width, int height);
    // Copies coverage, one byte a texel, rows from the top, no row padding: drawn, the texture
    // is the current colour with its alpha scaled by the coverage.
    void loadAlpha(const unsigned char* coverage, int width, int height);
    // Copies the window area whose top left corner is (x, y), in window pixels, from the frame
    // being drawn. The area is cut to the allocated size; nothing happens before allocate.
    void loadScreenData(int x, int y, int width, int height);
    // Draws the content last loaded, stretched over the rectangle and tinted by the current
    // colour (which also gives its alpha where blending is on).
    void draw(float x, float y, float width, float height);
    // Binds the texture for quads with texture coordinates of their own (0 to 1 over the
    // allocated size), until unbind.
    void bind();
    void unbind();

    bool isAllocated() const { return allocatedWidth > 0 && allocatedHeight > 0; }
    // Size of the content last loaded (the allocated size until then).
    int getWidth() const { return contentWidth; }
    int getHeight() const { return contentHeight; }

private:
    void makeReady();
    void release();
    void loadPixels(const unsigned char* data, int width, int height, int glFormat);

    int allocatedWidth = 0;
    int allocatedHeight = 0;
    // GL_RGB (3 bytes a texel) or GL_ALPHA (1 byte), on the card and in pendingPixels alike.
    int format = GL_RGB;
    int contentWidth = 0;
    int contentHeight = 0;
    // A screen copy arrives bottom row first, loaded pixels top row first.
    bool rowsFromBottom = false;
    // Loaded pixels wait here for the first use with a context.
    std::vector<unsigned char> pendingPixels;
    GLuint id = 0;
    bool storageSized = false;
};
