/*
 * Builds picture headers byte by byte for formats OpenCV's reader accepts, and checks three
 * things. First, ofReadImageSize reports the size each header states. Second, that size agrees
 * with what OpenCV decodes from files it wrote itself. Third, ofImage refuses oversized or
 * sizeless files without decoding them. The helpers compose bytes from the bottom up: littleEndian
 * and bigEndian write integers; chunk, riff and box wrap payloads in their containers; headers
 * gathers one Made per format with the size the reader must report. The third test installs a
 * decode hook that bumps a shared counter, and it must clear that hook before it ends.
 */
#include "platform/ofImage.h"
#include "platform/ofImageHeader.h"
#include "support/PictureFolder.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// The size a picture file states in its header, read before the decoder (OpenCV) is let near
// it, for every format the decoder takes: real files the decoder wrote, and headers made here.
namespace {
// Writes the low `bytes` bytes of value, least significant first; littleEndian(0x1234, 2) gives
// 0x34 then 0x12, and bits above that width are dropped.
std::string littleEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// Same bytes in the opposite order: bigEndian(0x1234, 2) gives 0x12 then 0x34.
std::string bigEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// A TIFF (or BigTIFF) file of one directory holding only the width and the height.
std::string tiff(bool little, bool bigTiff, uint32_t width, uint32_t height) {
    // Every multi-byte field must follow the byte order named by the first two bytes, so all
    // numbers go through this one lambda.
    auto number = [little](uint64_t value, int bytes) {
        return little ? littleEndian(value, bytes) : bigEndian(value, bytes);
    };
    std::string out = little ? "II" : "MM";
    if (!bigTiff) {
        // Classic layout: version 42, the first directory at offset 8 (right after this 8-byte
        // header), and a count of two entries.
        out += number(42, 2) + number(8, 4) + number(2, 2);
        // Tags 256 and 257 are the TIFF width and height; each 12-byte entry gives its tag, type,
        // a count of one and the value inline.
        for (auto [tag, value] : {std::pair{256u, width}, {257u, height}})
            out += number(tag, 2) + number(4, 2) + number(1, 4) + number(value, 4);
        // A zero next-directory offset ends the chain after this one directory.
        return out + number(0, 4);
    }
    // BigTIFF widens offsets to 8 bytes, so the header grows to 16 bytes, the first directory sits
    // at offset 16 and the entry count takes 8 bytes.
    out += number(43, 2) + number(8, 2) + number(0, 2) + number(16, 8) + number(2, 8);
    // Count and value take 8 bytes each here, so each entry is 20 bytes instead of 12.
    for (auto [tag, value] : {std::pair{256u, width}, {257u, height}})
        out += number(tag, 2) + number(16, 2) + number(1, 8) + number(value, 8);
    return out + number(0, 8);
}

std::string chunk(const char* type, const std::string& payload) {
    // The size written is the payload's alone, without the four-letter type or the size field.
    return type + littleEndian(payload.size(), 4) + payload;
}

std::string riff(const std::string& chunks) {
    // The RIFF size counts "WEBP" and every chunk but not its own first eight bytes; for one lossy
    // frame (8-byte chunk head plus 32-byte payload) it is 44.
    return "RIFF" + littleEndian(chunks.size() + 4, 4) + "WEBP" + chunks;
}

// A lossy frame's chunk: its start and the first bytes of its data.
std::string lossyFrame(uint32_t width, uint32_t height) {
    // The two 16-bit sides follow a fixed six-byte lead-in, and 22 zero bytes pad the payload to
    // 32 bytes.
    return chunk("VP8 ", std::string("\x10\x02\x00\x9d\x01\x2a", 6) + littleEndian(width, 2) +
                             littleEndian(height, 2) + std::string(22, '\0'));
}

std::string webpLossy(uint32_t width, uint32_t height) {
    return riff(lossyFrame(width, height));
}

std::string webpLossless(uint32_t width, uint32_t height) {
    // Width and height minus one share one 32-bit field, 14 bits each, width low; for 37 x 23 it
    // is 36 | 22 << 14 = 360484. A side above 16384 would spill into the next field, which is why
    // headers caps them.
    return riff(chunk("VP8L", "\x2f" + littleEndian((width - 1) | (height - 1) << 14, 4) +
                                  std::string(27, '\0')));
}

// The extended header states the canvas; the frame after it is a small one.
std::string webpExtended(uint32_t width, uint32_t height) {
    // The canvas sides are stored minus one in three bytes each after four zero bytes; the 16 x 16
    // frame that follows differs, so only a reader that takes the canvas reports w x h.
    return riff(chunk("VP8X", std::string(4, '\0') + littleEndian(width - 1, 3) +
                                  littleEndian(height - 1, 3)) +
                lossyFrame(16, 16));
}

std::string sunRaster(uint32_t width, uint32_t height) {
    // After the leading word come width and height, then depth 24, the data length width * 3 *
    // height (2553 for 37 x 23) and three more fields.
    std::string out = bigEndian(0x59A66A95, 4) + bigEndian(width, 4) + bigEndian(height, 4);
    for (uint32_t field : {24u, width * 3u * height, 1u, 0u, 0u})
        out += bigEndian(field, 4);
    return out;
}

// A JPEG 2000 codestream's start and size segment, three 8-bit components.
std::string codestream(uint32_t width, uint32_t height, uint32_t xOffset = 0) {
    std::string out("\xFF\x4F\xFF\x51", 4);
    // The width field holds width + xOffset and the x offset follows, so the picture's width is
    // their difference: with offset 1000 and width 37 the header says 1037 and 1000. The same sums
    // fill the tile size, so one tile covers the picture.
    out += bigEndian(47, 2) + bigEndian(0, 2) + bigEndian(width + xOffset, 4) +
           bigEndian(height, 4) + bigEndian(xOffset, 4) + bigEndian(0, 4) +
           bigEndian(width + xOffset, 4) + bigEndian(height, 4) + bigEndian(0, 4) +
           bigEndian(0, 4) + bigEndian(3, 2);
    for (int component = 0; component < 3; ++component)
        out += std::string("\x07\x01\x01", 3);
    return out;
}

std::string box(const char* type, const std::string& content) {
    // The box length includes its own 4-byte length and 4-byte type, hence content + 8.
    return bigEndian(content.size() + 8, 4) + type + content;
}

// A JP2 file whose header box states a small picture and whose codestream a large one.
std::string jp2(uint32_t width, uint32_t height) {
    // The ihdr box states 16 x 16 while the codestream states width x height; headers expects w x
    // h, so the reader must take the codestream's size.
    return box("jP  ", "\r\n\x87\n") + box("ftyp", "jp2 " + bigEndian(0, 4) + "jp2 ") +
           box("jp2h", box("ihdr", bigEndian(16, 4) + bigEndian(16, 4) + bigEndian(3, 2) +
                                       std::string("\x07\x07\x00\x00", 4))) +
           box("jp2c", codestream(width, height));
}

std::string exrAttribute(const std::string& name, const std::string& type,
                         const std::string& value) {
    // Each attribute is its name and its type, each ended by a NUL, then a 4-byte little-endian
    // size and the value bytes.
    return name + '\0' + type + '\0' + littleEndian(value.size(), 4) + value;
}

std::string exr(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
    std::string window;
    // Negative corners keep their two's-complement bits through the cast, so -10 is written as the
    // bytes of 4294967286.
    for (int32_t corner : {xMin, yMin, xMax, yMax})
        window += littleEndian(static_cast<uint32_t>(corner), 4);
    // The lone NUL after the last attribute ends the attribute list.
    return std::string("\x76\x2f\x31\x01\x02\0\0\0", 8) +
           exrAttribute("compression", "compression", std::string(1, '\0')) +
           exrAttribute("dataWindow", "box2i", window) + '\0';
}

// One made file: its name in the folder, its bytes, and the size the reader must report; 0 x 0
// marks a header that states no size.
struct Made {
    const char* name;
    std::string bytes;
    long long width, height;
};

// Headers of every format the decoder takes, stating the size given.
std::vector<Made> headers(uint32_t w, uint32_t h) {
    std::string sides = std::to_string(w) + " " + std::to_string(h);
    // WebP lossy and lossless sides are capped at 16383 and 16384, and the expected sizes with
    // them. Netpbm states width first, the Radiance lines state height first. The EXR window from
    // -10 to w - 11 spans w columns (26 + 10 + 1 = 37 for w = 37), and rows 5 to h + 4 span h.
    return {
        {"little.tiff", tiff(true, false, w, h), w, h},
        {"big-endian.tiff", tiff(false, false, w, h), w, h},
        {"little.btf", tiff(true, true, w, h), w, h},
        {"big-endian.btf", tiff(false, true, w, h), w, h},
        {"lossy.webp", webpLossy(std::min(w, 16383u), std::min(h, 16383u)), std::min(w, 16383u),
         std::min(h, 16383u)},
        {"lossless.webp", webpLossless(std::min(w, 16384u), std::min(h, 16384u)),
         std::min(w, 16384u), std::min(h, 16384u)},
        {"extended.webp", webpExtended(w, h), w, h},
        {"a.ras", sunRaster(w, h), w, h},
        {"a.pbm", "P4\n" + sides + "\n", w, h},
        {"a.pgm", "P5 # grey\n# more\n" + sides + " 255\n", w, h},
        {"a.ppm", "P6\n" + sides + "\n255\n", w, h},
        {"ascii.ppm", "P3\r\n" + sides + "\r\n255\r\n", w, h},
        {"a.pam",
         "P7\n# made here\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
             "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
         w, h},
        {"a.pfm", "PF\n" + sides + "\n-1.0\n", w, h},
        {"grey.pfm", "Pf\n" + sides + "\n-1.0\n", w, h},
        {"a.hdr",
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " +
             std::to_string(w) + "\n",
         w, h},
        {"rgbe.hdr", "#?RGBE\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n", w, h},
        {"a.j2k", codestream(w, h), w, h},
        {"offset.j2k", codestream(w, h, 1000), w, h},
        {"a.jp2", jp2(w, h), w, h},
        {"a.exr", exr(-10, 5, static_cast<int32_t>(w) - 11, static_cast<int32_t>(h) + 4), w, h},
    };
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts decodes seen through ofImage::decodeWatch; the third test zeroes it before the loop and
// after each file.
int decodes = 0;
void countDecode(const std::string&) {
    ++decodes;
}

// 37 x 23 keeps the two sides distinct, so a reader that swapped width and height would fail.
TEST(ImageHeader, StatesTheSizeOfEveryFormatTheDecoderTakes) {
    PictureFolder folder;
    for (const Made& made : headers(37, 23)) {
        std::string path = folder.path(made.name);
        writeFile(path, made.bytes);
        EXPECT_TRUE(cv::haveImageReader(path)) << made.name << " is no format the decoder takes";
        long long width = 0, height = 0;
        // Both out-parameters start at 0, so a reader returning true without setting them fails
        // the equality checks.
        EXPECT_TRUE(ofReadImageSize(path, width, height)) << made.name;
        EXPECT_EQ(width, made.width) << made.name;
        EXPECT_EQ(height, made.height) << made.name;
    }
}

// Files the decoder writes, in colour and grey: the header states what the decoder finds.
TEST(ImageHeader, StatesWhatTheDecoderFinds) {
    PictureFolder folder;
    // Large enough for every encoder (JPEG 2000 splits it into several resolutions).
    const int width = 237, height = 123;
    // Four pixel types cover colour, grey, an alpha channel and floating point; the float one is
    // what the PFM and Radiance cases write.
    cv::Mat colour(height, width, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat grey(height, width, CV_8UC1, cv::Scalar(40));
    cv::Mat alpha(height, width, CV_8UC4, cv::Scalar(10, 20, 30, 128));
    cv::Mat floats(height, width, CV_32FC3, cv::Scalar(0.25, 0.5, 0.75));
    // Cases hold references to the Mats above, which outlive the loop; a WebP quality above 100
    // makes OpenCV write lossless, and IMWRITE_PXM_BINARY 0 makes it write the ASCII variant.
    const struct {
        const char* name;
        const cv::Mat& picture;
        std::vector<int> parameters;
    } cases[] = {
        {"c.tiff", colour, {}},    {"g.tiff", grey, {}},
        {"c.webp", colour, {}},    {"lossless.webp", colour, {cv::IMWRITE_WEBP_QUALITY, 101}},
        {"alpha.webp", alpha, {}}, {"c.ras", colour, {}},
        {"c.ppm", colour, {}},     {"ascii.ppm", colour, {cv::IMWRITE_PXM_BINARY, 0}},
        {"g.pgm", grey, {}},       {"g.pbm", grey, {}},
        {"c.pam", colour, {}},     {"c.pfm", floats, {}},
        {"c.hdr", floats, {}},     {"c.jp2", colour, {}},
    };
    for (const auto& c : cases) {
        std::string path = folder.path(c.name);
        ASSERT_TRUE(cv::imwrite(path, c.picture, c.parameters)) << c.name;
        // IMREAD_UNCHANGED keeps the file's own depth and channels; only rows and columns are
        // compared.
        cv::Mat decoded = cv::imread(path, cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(decoded.empty()) << c.name;
        long long width = 0, height = 0;
        EXPECT_TRUE(ofReadImageSize(path, width, height)) << c.name;
        EXPECT_EQ(width, decoded.cols) << c.name;
        EXPECT_EQ(height, decoded.rows) << c.name;
        // ofImage must also load each file, so the size check it makes before decoding lets these
        // sizes through.
        ofImage image;
        EXPECT_TRUE(image.loadImage(path)) << c.name;
        EXPECT_EQ(image.getWidth(), width) << c.name;
    }
}

// A picture too large is refused from its header in every format, never decoded; so is one
// whose size its header does not tell (the decoder's geographic and medical formats). Each
// refusal says why.
TEST(ImageHeader, TooLargeOrUnstatedSizeIsNeverDecoded) {
    PictureFolder folder;
    // 12000 x 12000 keeps each side under 16384 but makes 144 million pixels, over the
    // 64-megapixel limit, so every format is refused by area; the WebP caps leave these sides
    // untouched.
    std::vector<Made> refused = headers(12000, 12000);
    // A 128-byte preamble with the DICM tag, and a NITF start, are recognised but state no size,
    // hence the 0 x 0 expectation.
    refused.push_back({"a.dcm", std::string(128, '\0') + "DICM" + std::string(200, '\0'), 0, 0});
    refused.push_back({"a.ntf", "NITF02.10" + std::string(400, ' '), 0, 0});
    decodes = 0;
    // Every decode ofImage starts now bumps decodes; only EXPECTs run before the hook is cleared
    // at the end, so that line is always reached.
    ofImage::decodeWatch = countDecode;
    for (const Made& made : refused) {
        std::string path = folder.path(made.name);
        // 64 KiB of zeros follow each header, so each file holds more than its header.
        writeFile(path, made.bytes + std::string(1 << 16, '\0'));
        EXPECT_TRUE(cv::haveImageReader(path)) << made.name << " is no format the decoder takes";
        ofImage image;
        EXPECT_FALSE(image.loadImage(path)) << made.name;
        EXPECT_EQ(decodes, 0) << made.name << " was decoded";
        decodes = 0;
        // For 12000 x 12000 the expected text begins "12000 x 12000 pixels is too large"; sizeless
        // files get the fixed sentence instead.
        EXPECT_EQ(image.getRefusal(),
                  made.width == 0
                      ? "its header does not state its size"
                      : std::to_string(made.width) + " x " + std::to_string(made.height) +
                            " pixels is too large (at most 16384 pixels on a side "
                            "and 64 megapixels)")
            << made.name;
    }
    ofImage::decodeWatch = nullptr;
}
} // namespace
