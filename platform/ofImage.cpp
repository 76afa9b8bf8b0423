#include "ofImage.h"

#include "ofImageHeader.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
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
    if (!textureCurrent) {
        texture.loadData(pixels.get(), width, height);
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
