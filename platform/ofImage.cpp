#include "ofImage.h"

#include "ofImageHeader.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <utility>

void (*ofImage::decodeWatch)(const std::string& path) = nullptr;

namespace {
// Why a picture of that size is refused; empty for one that fits or states no size at all.
std::string sizeRefusal(long long width, long long height) {
    if (ofImage::fits(width, height) || width <= 0 || height <= 0)
        return "";
    return std::to_string(width) + " x " + std::to_string(height) +
           " pixels is too large (at most " + std::to_string(ofImage::maxSide) +
           " pixels on a side and " + std::to_string(ofImage::maxPixels >> 20) + " megapixels)";
}

// Whether the decoder takes the file, by the signature at its start.
bool decoderTakes(const std::string& path) {
    try {
        return cv::haveImageReader(path);
    } catch (const cv::Exception&) {
        return false;
    }
}

// Turns rows of blue, green, red into red, green, blue where they lie.
void swapRedAndBlue(unsigned char* pixels, size_t count) {
    for (unsigned char* end = pixels + 3 * count; pixels != end; pixels += 3)
        std::swap(pixels[0], pixels[2]);
}

// How many window pixels the rectangle (x, y, w, h) spans across and down in the current
// transform, rounded up (a span within a thousandth of a whole pixel counts as that pixel);
// false when it projects to no number.
bool windowSpan(float x, float y, float w, float h, int& across, int& down) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble corner[3][3];
    const float xs[3] = {x, x + w, x}, ys[3] = {y, y, y + h};
    for (int i = 0; i < 3; ++i)
        if (!gluProject(xs[i], ys[i], 0, modelview, projection, viewport, &corner[i][0],
                        &corner[i][1], &corner[i][2]))
            return false;
    double spanAcross = std::hypot(corner[1][0] - corner[0][0], corner[1][1] - corner[0][1]);
    double spanDown = std::hypot(corner[2][0] - corner[0][0], corner[2][1] - corner[0][1]);
    // Farther than any window reaches: a transform scaled without bound.
    if (!(spanAcross < 1 << 24 && spanDown < 1 << 24))
        return false;
    across = static_cast<int>(std::ceil(spanAcross - 1e-3));
    down = static_cast<int>(std::ceil(spanDown - 1e-3));
    return true;
}
} // namespace

bool ofImage::loadImage(const std::string& path) {
    clear();
    refusal.clear();
    // The decoder takes the memory of the whole picture before it reads a pixel: only a
    // picture whose header states a size that fits is decoded.
    long long statedWidth, statedHeight;
    if (!ofReadImageSize(path, statedWidth, statedHeight))
        return refuse(decoderTakes(path) ? "its header does not state its size" : "");
    if (!fits(statedWidth, statedHeight))
        return refuse(sizeRefusal(statedWidth, statedHeight));
    if (decodeWatch)
        decodeWatch(path);
    std::shared_ptr<cv::Mat> decoded;
    try {
        // IMREAD_COLOR gives three 8-bit channels for grey, alpha and 16-bit files alike.
        decoded = std::make_shared<cv::Mat>(cv::imread(path, cv::IMREAD_COLOR));
        if (decoded->empty() || !fits(decoded->cols, decoded->rows))
            return refuse(sizeRefusal(decoded->cols, decoded->rows));
        // The rows must follow one another, as they do in a freshly decoded picture.
        if (!decoded->isContinuous())
            *decoded = decoded->clone();
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    swapRedAndBlue(decoded->data, decoded->total());
    width = decoded->cols;
    height = decoded->rows;
    // The pixels keep the decoded picture, and with it its memory, alive.
    pixels = std::shared_ptr<unsigned char[]>(decoded, decoded->data);
    return true;
}

bool ofImage::fits(long long width, long long height) {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           width * height <= maxPixels;
}

void ofImage::draw(float x, float y, float w, float h) {
    if (!pixels)
        return;
    // A picture larger than the window pixels it covers goes to the card reduced to them:
    // filtering the whole of a photograph for each of them would cost its upload and more.
    int across = width, down = height;
    if (windowSpan(x, y, w, h, across, down)) {
        across = std::clamp(across, 1, width);
        down = std::clamp(down, 1, height);
    }
    // The texture only grows: a picture drawn at two sizes in every frame (the panning view
    // and its thumbnail) goes to the card once, at the larger.
    if (textureCurrent) {
        across = std::max(across, texture.getWidth());
        down = std::max(down, texture.getHeight());
    }
    if (!textureCurrent || across != texture.getWidth() || down != texture.getHeight()) {
        if (across == width && down == height) {
            texture.loadData(pixels.get(), width, height);
        } else {
            cv::Mat reduced;
            cv::resize(cv::Mat(height, width, CV_8UC3, pixels.get()), reduced,
                       cv::Size(across, down), 0, 0, cv::INTER_AREA);
            texture.loadData(reduced.data, across, down);
        }
        textureCurrent = true;
        screenCopy.forget();
    }
    // Filtering the whole picture again gives the same pixels as last time.
    if (screenCopy.putBack(x, y, w, h))
        return;
    texture.draw(x, y, w, h);
    screenCopy.keep(x, y, w, h);
}

void ofImage::setFromPixels(const unsigned char* data, int w, int h) {
    size_t size = static_cast<size_t>(w) * h * 3;
    std::shared_ptr<unsigned char[]> copy;
    if (size > 0) {
        copy.reset(new unsigned char[size]);
        std::copy(data, data + size, copy.get());
    }
    pixels = std::move(copy);
    width = w;
    height = h;
    changed();
}

void ofImage::takePixels(ofImage& other) {
    if (&other == this)
        return;
    clear();
    pixels.swap(other.pixels);
    width = other.width;
    height = other.height;
    other.clear();
}

void ofImage::clear() {
    changed();
    pixels.reset();
    width = 0;
    height = 0;
}

bool ofImage::refuse(std::string reason) {
    refusal = std::move(reason);
    return false;
}

void ofImage::changed() {
    // Each image belongs to one thread, but images of several threads share the sequence.
    static std::atomic<uint64_t> lastStamp{0};
    stamp = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    textureCurrent = false;
    screenCopy.forget();
}

ofColor ofImage::getColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return ofColor(0, 0, 0);
    const unsigned char* p = pixels.get() + (static_cast<size_t>(y) * width + x) * 3;
    return ofColor(p[0], p[1], p[2]);
}
