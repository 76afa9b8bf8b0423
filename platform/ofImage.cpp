#include "ofImage.h"

#include "ofImageHeader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <new>

void (*ofImage::decodeWatch)(const std::string& path) = nullptr;

bool ofImage::loadImage(const std::string& path) {
    clear();
    // A picture too large is refused before it is decoded, when its header tells its size;
    // other formats are checked once decoded.
    long long statedWidth, statedHeight;
    if (ofReadImageSize(path, statedWidth, statedHeight) && !fits(statedWidth, statedHeight))
        return false;
    if (decodeWatch)
        decodeWatch(path);
    cv::Mat decoded;
    try {
        // IMREAD_COLOR gives three 8-bit channels for grey, alpha and 16-bit files alike.
        decoded = cv::imread(path, cv::IMREAD_COLOR);
        if (decoded.empty() || !fits(decoded.cols, decoded.rows))
            return false;
        std::vector<unsigned char> rgb(static_cast<size_t>(decoded.cols) * decoded.rows * 3);
        cv::Mat target(decoded.rows, decoded.cols, CV_8UC3, rgb.data());
        cv::cvtColor(decoded, target, cv::COLOR_BGR2RGB);
        pixels.swap(rgb);
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = decoded.cols;
    height = decoded.rows;
    return true;
}

bool ofImage::fits(long long width, long long height) {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           width * height <= maxPixels;
}

void ofImage::draw(float x, float y, float w, float h) {
    if (pixels.empty())
        return;
    if (!textureCurrent) {
        texture.loadData(pixels.data(), width, height);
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
    pixels.assign(data, data + static_cast<size_t>(w) * h * 3);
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
    std::vector<unsigned char>().swap(pixels);
    width = 0;
    height = 0;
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
    const unsigned char* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
    return ofColor(p[0], p[1], p[2]);
}
