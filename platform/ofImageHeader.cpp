#include "ofImageHeader.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {
// Reads n bytes (at most 8) as an unsigned number, most significant byte first unless
// littleEndian; false at the end of the file.
bool readNumber(std::istream& in, int n, bool littleEndian, uint64_t& value) {
    unsigned char bytes[8];
    if (!in.read(reinterpret_cast<char*>(bytes), n))
        return false;
    value = 0;
    for (int i = 0; i < n; ++i)
        value = value << 8 | bytes[littleEndian ? n - 1 - i : i];
    return true;
}

// The IHDR chunk comes first: length, type, then width and height.
bool pngSize(std::istream& in, long long& width, long long& height) {
    char type[4];
    uint64_t w, h;
    if (!in.seekg(12) || !in.read(type, 4) || std::memcmp(type, "IHDR", 4) != 0 ||
        !readNumber(in, 4, false, w) || !readNumber(in, 4, false, h))
        return false;
    width = static_cast<long long>(w);
    height = static_cast<long long>(h);
    return true;
}

bool isFrameMarker(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments before the frame header are skipped by their lengths, not read. A height of 0
// (given later in the scan) counts as no size.
bool jpegSize(std::istream& in, long long& width, long long& height) {
    in.seekg(2);
    uint64_t marker = 0, length, h, w;
    while (true) {
        if (!readNumber(in, 1, false, marker) || marker != 0xFF)
            return false;
        while (marker == 0xFF)
            if (!readNumber(in, 1, false, marker))
                return false;
        bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
        if (standalone)
            continue;
        if (marker == 0xD9 || marker == 0xDA || !readNumber(in, 2, false, length) || length < 2)
            return false;
        if (isFrameMarker(static_cast<int>(marker))) {
            if (!in.seekg(1, std::ios::cur) || !readNumber(in, 2, false, h) ||
                !readNumber(in, 2, false, w) || h == 0)
                return false;
            width = static_cast<long long>(w);
            height = static_cast<long long>(h);
            return true;
        }
        if (!in.seekg(static_cast<std::streamoff>(length - 2), std::ios::cur))
            return false;
    }
}

// The old core header holds 16-bit sides; every later one signed 32-bit sides, a negative
// height meaning rows from the top.
bool bmpSize(std::istream& in, long long& width, long long& height) {
    uint64_t headerSize, w, h;
    if (!in.seekg(14) || !readNumber(in, 4, true, headerSize))
        return false;
    if (headerSize == 12) {
        if (!readNumber(in, 2, true, w) || !readNumber(in, 2, true, h))
            return false;
        width = static_cast<long long>(w);
        height = static_cast<long long>(h);
        return true;
    }
    if (headerSize < 40 || !readNumber(in, 4, true, w) || !readNumber(in, 4, true, h))
        return false;
    width = static_cast<int32_t>(static_cast<uint32_t>(w));
    height = static_cast<int32_t>(static_cast<uint32_t>(h));
    if (height < 0)
        height = -height;
    return true;
}
} // namespace

bool ofReadImageSize(const std::string& path, long long& width, long long& height) {
    std::ifstream in(path, std::ios::binary);
    char start[8];
    if (!in.read(start, sizeof start))
        return false;
    if (std::memcmp(start, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngSize(in, width, height);
    if (std::memcmp(start, "\xFF\xD8", 2) == 0)
        return jpegSize(in, width, height);
    if (std::memcmp(start, "BM", 2) == 0)
        return bmpSize(in, width, height);
    return false;
}
