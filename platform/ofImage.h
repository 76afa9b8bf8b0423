#pragma once

#include "ofColor.h"
#include "ofScreenCopy.h"
#include "ofTexture.h"

#include <cstdint>
#include <memory>
#include <string>

// A picture held as 8-bit RGB rows, whatever the file's format, depth or channels. Loading
// and pixel access need no GL context. One thread at a time: a picture may be decoded on a
// thread of its own and handed over (takePixels) to the main thread, the only one that draws.
class ofImage {
public:
    // Pictures wider or taller than this, or of more pixels, are refused like unreadable ones.
    // The side is the largest texture most graphics cards take. The pixel count bounds the
    // memory of a load: every copy (the decoded picture, the analysis' colour image) takes 3
    // bytes a pixel, about 200 MB each at the limit, which still admits the largest camera
    // photos (60 megapixels).
    static constexpr int maxSide = 16384;
    static constexpr long long maxPixels = 1LL << 26;

    // True for a picture of that size that may be loaded.
    static bool fits(long long width, long long height);
    // When set, called with the path of every file loadImage decodes, on the thread that
    // decodes: lets tests count the decodes of a picture. Set before the loads it watches begin.
    static void (*decodeWatch)(const std::string& path);

    // Loads the file at that path. On failure (unreadable, not a picture, too large, or of a
    // size its header does not tell: see ofReadImageSize) the image is left empty and the
    // result is false.
    bool loadImage(const std::string& path);
    // Why the last loadImage refused a picture the decoder reads, for a message such as
    // "16385 x 1 pixels is too large (at most 16384 pixels on a side and 64 megapixels)";
    // empty when it loaded, or when the file is no picture the decoder reads.
    const std::string& getRefusal() const { return refusal; }
    // Copies a picture of rows of width * 3 bytes, red first.
    void setFromPixels(const unsigned char* data, int width, int height);
    // Takes over the other picture's pixels without copying them; the other is left empty.
    void takePixels(ofImage& other);
    void clear();

    bool isAllocated() const { return pixels != nullptr; }
    // Changes whenever the picture does (loaded, set or cleared), and is never the same for two
    // pictures: a drawing kept from the picture is stale once it differs.
    uint64_t getStamp() const { return stamp; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Rows of width * 3 bytes, red first; null when empty.
    unsigned char* getPixels() { return pixels.get(); }
    const unsigned char* getPixels() const { return pixels.get(); }
    // The pixel's colour; black outside the picture.
    ofColor getColor(int x, int y) const;
    // Draws the picture stretched over the rectangle, tinted by the current colour. Needs a
    // frame being drawn. A picture larger than the window pixels the rectangle covers goes to
    // the graphics card reduced to them (each the mean of the picture's pixels under it), so
    // that a photograph costs what the window shows of it; it goes again only when a drawing
    // covers more window pixels than it went for, never for a smaller one. An unblended
    // drawing repeated unchanged copies back what it drew the last time.
    void draw(float x, float y, float w, float h);

private:
    // Null when empty. A loaded picture keeps the decoder's own memory, its rows turned to RGB
    // where they lie.
    std::shared_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    ofTexture texture;
    bool textureCurrent = false;
    ofScreenCopy screenCopy;
    uint64_t stamp = 0;
    std::string refusal;
    void changed();
    // Refuses the picture for the reason given; always false.
    bool refuse(std::string reason);
};
