/*
 * Tests loading with ofImage from end to end: pictures OpenCV writes come back as tightly packed
 * 8-bit RGB, failures leave the object empty, and sizes over the limits are refused from the
 * header alone. The primaries helper draws three coloured pixels so channel order can be checked.
 * Hand-built PNG, JPEG and BMP files state 20000 x 20000 while carrying little pixel data. One
 * test runs the load in a child process and compares the process's read-byte counter before and
 * after, showing that little more than the header was read. The file also calls ofReadImageSize
 * and ofImage::fits directly.
 */
#include "platform/ofImage.h"
#include "platform/ofImageHeader.h"
#include "support/ChildProcess.h"
#include "support/PictureFolder.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
// A 6 x 4 picture with one pure red, one green and one blue pixel on black.
cv::Mat primaries(int type) {
    // OpenCV stores BGR, so {0, 0, 255} is red; the pixels sit at x 0 y 0, x 2 y 1 and x 5 y 3,
    // matching the getColor checks below.
    cv::Mat bgr(4, 6, CV_8UC3, cv::Scalar(0, 0, 0));
    bgr.at<cv::Vec3b>(0, 0) = {0, 0, 255};
    bgr.at<cv::Vec3b>(1, 2) = {0, 255, 0};
    bgr.at<cv::Vec3b>(3, 5) = {255, 0, 0};
    if (type == CV_8UC4) {
        cv::Mat bgra;
        // The added alpha channel is opaque, so an RGBA load must give the same colours.
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        return bgra;
    }
    if (type == CV_16UC3) {
        cv::Mat wide;
        // Scaling by 257 maps 255 to 65535 and 0 to 0, so reducing back to 8 bits must give 255.
        bgr.convertTo(wide, CV_16UC3, 257);
        return wide;
    }
    return bgr;
}

TEST(Image, LoadsAnyDepthAndChannelsAsRgb) {
    PictureFolder folder;
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"rgb.png", CV_8UC3}, {"rgba.png", CV_8UC4}, {"deep.png", CV_16UC3}, {"rgb.bmp", CV_8UC3}};
    for (const auto& c : cases) {
        ofImage image;
        // folder.write returns the path it wrote, which goes straight to loadImage.
        ASSERT_TRUE(image.loadImage(folder.write(c.name, primaries(c.type)))) << c.name;
        EXPECT_TRUE(image.isAllocated());
        EXPECT_EQ(image.getWidth(), 6);
        EXPECT_EQ(image.getHeight(), 4);
        EXPECT_EQ(image.getColor(0, 0), ofColor(255, 0, 0)) << c.name;
        EXPECT_EQ(image.getColor(2, 1), ofColor(0, 255, 0)) << c.name;
        EXPECT_EQ(image.getColor(5, 3), ofColor(0, 0, 255)) << c.name;
        const unsigned char* px = image.getPixels();
        EXPECT_EQ(px[0], 255); // red first
        // (3 * 6 + 5) * 3 + 2 = 71 is the third byte of the pixel at row 3, column 5; it holds the
        // blue pixel's 255 only if rows are 18 bytes with no padding and channels run red, green,
        // blue.
        EXPECT_EQ(px[(3 * 6 + 5) * 3 + 2], 255);
    }
}

// Every pixel is the decoder's, red first: the bundled photo, and noise of an odd size.
TEST(Image, EveryPixelIsTheDecodedOneRedFirst) {
    PictureFolder folder;
    // 333 columns make 999-byte rows, not a multiple of 4, so any row padding in the loaded buffer
    // would misalign the comparison.
    cv::Mat noise(17, 333, CV_8UC3);
    cv::randu(noise, 0, 256);
    for (const std::string& path :
         {std::string(TE_DATA_DIR) + "/image1.jpg", folder.write("noise.png", noise)}) {
        cv::Mat expected;
        // OpenCV's own decode, converted to RGB, is the reference every byte must equal.
        cv::cvtColor(cv::imread(path, cv::IMREAD_COLOR), expected, cv::COLOR_BGR2RGB);
        ofImage image;
        ASSERT_TRUE(image.loadImage(path)) << path;
        ASSERT_EQ(image.getWidth(), expected.cols) << path;
        ASSERT_EQ(image.getHeight(), expected.rows) << path;
        // The Mat wraps the image's buffer without copying and assumes rows of exactly width * 3
        // bytes; NORM_INF of 0 means no byte differs.
        cv::Mat loaded(image.getHeight(), image.getWidth(), CV_8UC3, image.getPixels());
        EXPECT_EQ(cv::norm(loaded, expected, cv::NORM_INF), 0) << path;
    }
}

TEST(Image, GreyPictureBecomesThreeEqualChannels) {
    PictureFolder folder;
    // One grey value must land in all three channels.
    cv::Mat grey(2, 3, CV_8UC1, cv::Scalar(77));
    ofImage image;
    ASSERT_TRUE(image.loadImage(folder.write("grey.png", grey)));
    EXPECT_EQ(image.getColor(2, 1), ofColor(77, 77, 77));
}

TEST(Image, OutsideThePictureReadsBlack) {
    PictureFolder folder;
    ofImage image;
    ASSERT_TRUE(image.loadImage(folder.write("p.png", primaries(CV_8UC3))));
    // One pixel past each edge, including negative coordinates, must read as black.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {6, 0}, {0, 4}})
        EXPECT_EQ(image.getColor(x, y), ofColor(0, 0, 0));
}

TEST(Image, RefusesWhatItCannotLoad) {
    PictureFolder folder;
    // The cases below are text that is no picture, a zero-byte file, a missing file, the folder
    // path with an empty name, and an empty path.
    std::ofstream(folder.path("garbage.png")) << "not a picture at all";
    std::ofstream(folder.path("empty.jpg"));
    const std::string paths[] = {folder.path("missing.png"), folder.path("garbage.png"),
                                 folder.path("empty.jpg"), folder.path(""), ""};
    for (const std::string& path : paths) {
        ofImage image;
        EXPECT_FALSE(image.loadImage(path)) << path;
        // These are read failures, not size refusals, so the refusal text stays empty.
        EXPECT_EQ(image.getRefusal(), "") << path;
        EXPECT_FALSE(image.isAllocated());
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getHeight(), 0);
        EXPECT_EQ(image.getPixels(), nullptr);
    }
}

TEST(Image, SidesAbove16384AreRefusedSayingSo) {
    PictureFolder folder;
    // 16384 on either side loads, and 16385 is refused with its size in the text; one pixel across
    // keeps the area tiny, so only the side limit is tested.
    const struct {
        int width, height;
        bool loads;
        const char* refusal;
    } cases[] = {
        {16384, 1, true, ""},
        {1, 16384, true, ""},
        {16385, 1, false,
         "16385 x 1 pixels is too large (at most 16384 pixels on a side and 64 megapixels)"},
        {1, 16385, false,
         "1 x 16385 pixels is too large (at most 16384 pixels on a side and 64 megapixels)"},
    };
    for (const auto& c : cases) {
        // cv::Mat takes rows first, so height comes before width.
        cv::Mat picture(c.height, c.width, CV_8UC1, cv::Scalar(0));
        ofImage image;
        EXPECT_EQ(image.loadImage(folder.write("side.png", picture)), c.loads)
            << c.width << "x" << c.height;
        EXPECT_EQ(image.getWidth(), c.loads ? c.width : 0);
        EXPECT_EQ(image.getRefusal(), c.refusal);
    }
}

void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void putPngChunk(std::string& out, const char* type, const std::string& data) {
    // The chunk length counts only the data, and the CRC covers type and data together, as PNG
    // requires.
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    putBigEndian(out, crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
}

// A valid black 8-bit grey PNG, compressed row by row (a 20000 x 20000 one is about 1.7 MB).
std::string blackPng(uint32_t width, uint32_t height) {
    std::string header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    std::string pixels;
    z_stream zs{};
    // Level 1 is zlib's fastest setting, which matters for 400 million input bytes.
    deflateInit(&zs, 1);
    // Each row is a filter byte followed by width pixel bytes, all zero, so the same buffer is fed
    // for every row.
    std::vector<Bytef> row(width + 1, 0), out(1 << 16);
    // The loop runs once more than there are rows; that last pass feeds no input and asks for
    // Z_FINISH to close the stream.
    for (uint32_t y = 0; y <= height; ++y) {
        bool last = y == height;
        zs.next_in = row.data();
        zs.avail_in = last ? 0 : uInt(row.size());
        // Output is drained in 64 KiB blocks until deflate leaves room in one, meaning it has
        // nothing more to emit for this input.
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            pixels.append(reinterpret_cast<char*>(out.data()), out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putPngChunk(png, "IHDR", header);
    putPngChunk(png, "IDAT", pixels);
    putPngChunk(png, "IEND", "");
    return png;
}

// A small JPEG whose frame header states 20000 x 20000, followed by about 1 MB of comments
// before its scan.
std::string hugeJpeg() {
    std::vector<uchar> encoded;
    cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC3, cv::Scalar(0, 0, 0)), encoded);
    std::string jpeg(encoded.begin(), encoded.end());
    // The searched-for marker starts the frame header: its two-byte length sits at frame + 2 and
    // one precision byte follows, so frame + 5 starts the 16-bit height and width, both
    // overwritten.
    size_t frame = jpeg.find("\xFF\xC0");
    jpeg.replace(frame + 5, 4, "\x4E\x20\x4E\x20", 4);
    // The length counts itself but not the marker, so adding 2 lands on the first byte after the
    // frame header.
    size_t afterFrame = frame + 2 + (uint8_t(jpeg[frame + 2]) << 8 | uint8_t(jpeg[frame + 3]));
    // Each comment segment is four bytes of marker and length plus 0xFFFD bytes of text, 65537 in
    // all; sixteen make 1,048,592 bytes, placed before the scan.
    std::string comment("\xFF\xFE\xFF\xFF", 4);
    comment += std::string(0xFFFD, 'c');
    std::string comments;
    for (int i = 0; i < 16; ++i)
        comments += comment;
    jpeg.insert(afterFrame, comments);
    return jpeg;
}

// A small 8-bit BMP whose header states 20000 x 20000, followed by 1 MB of its rows.
std::string hugeBmp() {
    std::vector<uchar> encoded;
    cv::imencode(".bmp", cv::Mat(16, 16, CV_8UC1, cv::Scalar(0)), encoded);
    std::string bmp(encoded.begin(), encoded.end());
    // BMP stores its sides little-endian at offsets 18 (width) and 22 (height); both are
    // rewritten.
    const char side[4] = {0x20, 0x4E, 0, 0};
    bmp.replace(18, 4, side, 4);
    bmp.replace(22, 4, side, 4);
    return bmp + std::string(1 << 20, '\0');
}

long long bytesReadSoFar() {
    // On Linux, rchar in /proc/self/io counts the bytes the process has read; -1 means the file or
    // the key was not found.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// A picture too large to take is refused from its header: hardly more than the header is
// read, the pixels are never decoded.
TEST(Image, TooLargeIsRefusedFromItsHeader) {
    PictureFolder folder;
    // Every maker builds a file over a megabyte, checked below, so reading under 100000 bytes
    // shows the pixels were skipped.
    const std::pair<const char*, std::function<std::string()>> cases[] = {
        {"huge.png", [] { return blackPng(20000, 20000); }},
        {"huge.jpg", hugeJpeg},
        {"huge.bmp", hugeBmp},
    };
    for (const auto& [name, make] : cases) {
        std::string picture = make();
        ASSERT_GT(picture.size(), 1000000u) << name;
        std::ofstream(folder.path(name), std::ios::binary) << picture;
        std::string path = folder.path(name);
        // Alone in a child, no other thread's reads count.
        ChildResult r = runInChild(
            [&] {
                ofImage image;
                long long before = bytesReadSoFar();
                bool loaded = image.loadImage(path);
                // The two counter reads bracket only the load, and printing is how the child hands
                // its results back through r.output.
                std::printf("loaded=%d read=%lld\n", loaded, bytesReadSoFar() - before);
            },
            60000);
        ASSERT_TRUE(r.exited) << name << r.output;
        int loaded = -1;
        long long read = -1;
        // The line is searched for, not expected at the start, so other output from the child may
        // come first.
        size_t at = r.output.find("loaded=");
        ASSERT_NE(at, std::string::npos) << r.output;
        ASSERT_EQ(std::sscanf(r.output.c_str() + at, "loaded=%d read=%lld", &loaded, &read), 2)
            << r.output;
        EXPECT_EQ(loaded, 0) << name;
        EXPECT_GE(read, 0) << name;
        EXPECT_LT(read, 100000) << name;
    }
}

TEST(ImageHeader, StatesTheSizeOfPngJpegBmpAndTiff) {
    PictureFolder folder;
    cv::Mat colour(23, 37, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat grey(23, 37, CV_8UC1, cv::Scalar(40));
    std::vector<uchar> encoded;
    cv::imencode(".bmp", colour, encoded);
    std::string topDown(encoded.begin(), encoded.end());
    // A negative BMP height means rows are stored top down; the reader must still state 23.
    const char minus23[4] = {char(0xE9), char(0xFF), char(0xFF), char(0xFF)};
    topDown.replace(22, 4, minus23, 4);
    std::ofstream(folder.path("top-down.bmp"), std::ios::binary) << topDown;
    std::ofstream(folder.path("huge.jpg"), std::ios::binary) << hugeJpeg();
    std::ofstream(folder.path("huge.bmp"), std::ios::binary) << hugeBmp();
    std::ofstream(folder.path("garbage.png")) << "not a picture at all";
    const struct {
        std::string path;
        bool stated;
        long long width, height;
    } cases[] = {
        {folder.write("c.png", colour), true, 37, 23},
        {folder.write("g.png", grey), true, 37, 23},
        {folder.write("c.jpg", colour), true, 37, 23},
        {folder.write("g.jpg", grey), true, 37, 23},
        {folder.write("c.bmp", colour), true, 37, 23},
        {folder.write("g.bmp", grey), true, 37, 23},
        {folder.path("top-down.bmp"), true, 37, 23},
        {folder.path("huge.jpg"), true, 20000, 20000},
        {folder.path("huge.bmp"), true, 20000, 20000},
        {folder.write("c.tiff", colour), true, 37, 23},
        {folder.path("garbage.png"), false, 0, 0},
        {folder.path("missing.png"), false, 0, 0},
    };
    // The huge files state 20000 x 20000 and return true, since ofReadImageSize only reports
    // sizes; garbage and missing files return false and leave both values at 0.
    for (const auto& c : cases) {
        long long width = 0, height = 0;
        EXPECT_EQ(ofReadImageSize(c.path, width, height), c.stated) << c.path;
        EXPECT_EQ(width, c.width) << c.path;
        EXPECT_EQ(height, c.height) << c.path;
    }
    ofImage image;
    // The top-down file must also load, with a positive height.
    EXPECT_TRUE(image.loadImage(folder.path("top-down.bmp")));
    EXPECT_EQ(image.getHeight(), 23);
}

TEST(Image, SidesAndPixelsWithinLimits) {
    // 16384 x 4096 and 8192 x 8192 are exactly 67108864 pixels and fit, but one more row or column
    // does not; zero, negative and 2^40 sides fail.
    const struct {
        long long width, height;
        bool fits;
    } cases[] = {{16384, 4096, true}, {8192, 8192, true}, {16384, 4097, false}, {8193, 8192, false},
                 {16385, 1, false},   {1, 16385, false},  {0, 5, false},        {5, 0, false},
                 {1, 1, true},        {-1, -1, false},    {1LL << 40, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ofImage::fits(c.width, c.height), c.fits) << c.width << "x" << c.height;
}

TEST(Image, FailedLoadDropsThePreviousPicture) {
    PictureFolder folder;
    ofImage image;
    ASSERT_TRUE(image.loadImage(folder.write("p.png", primaries(CV_8UC3))));
    // A failed load after a good one must drop the old picture instead of keeping it.
    EXPECT_FALSE(image.loadImage(folder.path("missing.png")));
    EXPECT_FALSE(image.isAllocated());
    EXPECT_EQ(image.getWidth(), 0);
}
} // namespace
