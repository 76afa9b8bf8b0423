#include "ofImageHeader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// Text headers (netpbm, Radiance) are read this far at most; a real one is far shorter.
constexpr std::streamoff maxTextHeader = 65536;
// A stated side beyond any picture; larger numbers are held at this, which is still too large.
constexpr long long beyondAnySide = 1LL << 40;

// The number in the first n bytes (at most 8) of bytes, most significant byte first unless
// littleEndian.
uint64_t numberIn(const unsigned char* bytes, int n, bool littleEndian) {
    uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value = value << 8 | bytes[littleEndian ? n - 1 - i : i];
    return value;
}

// Reads n bytes (at most 8) as an unsigned number; false at the end of the file.
bool readNumber(std::istream& in, int n, bool littleEndian, uint64_t& value) {
    unsigned char bytes[8];
    if (!in.read(reinterpret_cast<char*>(bytes), n))
        return false;
    value = numberIn(bytes, n, littleEndian);
    return true;
}

bool readSigned32(std::istream& in, bool littleEndian, long long& value) {
    uint64_t bits;
    if (!readNumber(in, 4, littleEndian, bits))
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return true;
}

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The start of a file whose header is text, at most maxTextHeader bytes of it.
std::istringstream textHeader(std::istream& in) {
    std::string text(static_cast<size_t>(maxTextHeader), '\0');
    in.seekg(0);
    in.read(text.data(), maxTextHeader);
    text.resize(static_cast<size_t>(in.gcount()));
    return std::istringstream(text);
}

// A decimal number of a netpbm header, after blanks and '#' comments (to the line's end).
bool readDecimal(std::istream& in, long long& value) {
    int c = in.get();
    while (c != EOF && (isBlank(c) || c == '#')) {
        if (c == '#')
            while (c != EOF && c != '\n' && c != '\r')
                c = in.get();
        c = in.get();
    }
    if (c == EOF || !std::isdigit(c))
        return false;
    value = 0;
    for (; c != EOF && std::isdigit(c); c = in.get())
        value = std::min(value * 10 + (c - '0'), beyondAnySide);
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
    if (headerSize < 40 || !readSigned32(in, true, width) || !readSigned32(in, true, height))
        return false;
    if (height < 0)
        height = -height;
    return true;
}

// The first directory of a TIFF or BigTIFF file: its ImageWidth and ImageLength entries,
// short, long or (BigTIFF) long8 numbers held in the entry itself.
bool tiffSize(std::istream& in, bool littleEndian, bool big, long long& width, long long& height) {
    uint64_t offsetSize = 4, zero = 0, directory, entries;
    if (!in.seekg(4))
        return false;
    if (big && (!readNumber(in, 2, littleEndian, offsetSize) || offsetSize != 8 ||
                !readNumber(in, 2, littleEndian, zero) || zero != 0))
        return false;
    const int countSize = big ? 8 : 2, fieldSize = big ? 8 : 4;
    if (!readNumber(in, static_cast<int>(offsetSize), littleEndian, directory) ||
        !in.seekg(static_cast<std::streamoff>(directory)) ||
        !readNumber(in, countSize, littleEndian, entries))
        return false;
    bool haveWidth = false, haveHeight = false;
    for (uint64_t i = 0; i < entries && !(haveWidth && haveHeight); ++i) {
        uint64_t tag, type, count;
        unsigned char field[8];
        if (!readNumber(in, 2, littleEndian, tag) || !readNumber(in, 2, littleEndian, type) ||
            !readNumber(in, fieldSize, littleEndian, count) ||
            !in.read(reinterpret_cast<char*>(field), fieldSize))
            return false;
        int size = type == 3 ? 2 : type == 4 ? 4 : type == 16 && big ? 8 : 0;
        if ((tag != 256 && tag != 257) || size == 0 || count == 0)
            continue;
        long long value = static_cast<long long>(std::min<uint64_t>(
            numberIn(field, size, littleEndian), static_cast<uint64_t>(beyondAnySide)));
        (tag == 256 ? width : height) = value;
        (tag == 256 ? haveWidth : haveHeight) = true;
    }
    return haveWidth && haveHeight;
}

// The first chunk: a lossy frame (14-bit sides after its start code), a lossless one (14-bit
// sides less one), or the extended header's canvas (24-bit sides less one).
bool webpSize(std::istream& in, long long& width, long long& height) {
    char type[4];
    unsigned char bytes[10];
    if (!in.seekg(12) || !in.read(type, 4) || !in.seekg(4, std::ios::cur) ||
        !in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return false;
    if (std::memcmp(type, "VP8 ", 4) == 0 && std::memcmp(bytes + 3, "\x9d\x01\x2a", 3) == 0) {
        width = static_cast<long long>(numberIn(bytes + 6, 2, true) & 0x3FFF);
        height = static_cast<long long>(numberIn(bytes + 8, 2, true) & 0x3FFF);
        return true;
    }
    if (std::memcmp(type, "VP8L", 4) == 0 && bytes[0] == 0x2F) {
        uint64_t bits = numberIn(bytes + 1, 4, true);
        width = static_cast<long long>(bits & 0x3FFF) + 1;
        height = static_cast<long long>(bits >> 14 & 0x3FFF) + 1;
        return true;
    }
    if (std::memcmp(type, "VP8X", 4) == 0) {
        width = static_cast<long long>(numberIn(bytes + 4, 3, true)) + 1;
        height = static_cast<long long>(numberIn(bytes + 7, 3, true)) + 1;
        return true;
    }
    return false;
}

bool sunRasterSize(std::istream& in, long long& width, long long& height) {
    return in.seekg(4) && readSigned32(in, false, width) && readSigned32(in, false, height);
}

// Portable bitmap, grey map and pixmap (P1 to P6) and float map (Pf, PF): the width and
// height follow the two letters.
bool netpbmSize(std::istream& file, long long& width, long long& height) {
    std::istringstream in = textHeader(file);
    in.ignore(2);
    return readDecimal(in, width) && readDecimal(in, height);
}

// Portable arbitrary map (P7): lines of a name and a value up to ENDHDR.
bool pamSize(std::istream& file, long long& width, long long& height) {
    std::istringstream in = textHeader(file);
    in.ignore(3);
    bool haveWidth = false, haveHeight = false;
    std::string name;
    while (in >> name && name != "ENDHDR") {
        if (name == "WIDTH")
            haveWidth = readDecimal(in, width);
        else if (name == "HEIGHT")
            haveHeight = readDecimal(in, height);
        else
            in.ignore(maxTextHeader, '\n');
    }
    return haveWidth && haveHeight && name == "ENDHDR";
}

// Radiance: lines up to an empty one, then the size as "-Y height +X width".
bool radianceSize(std::istream& file, long long& width, long long& height) {
    std::istringstream in = textHeader(file);
    std::string line, y, x;
    while (std::getline(in, line) && !line.empty())
        ;
    if (!line.empty() || !std::getline(in, line))
        return false;
    std::istringstream size(line);
    return size >> y >> height >> x >> width && y == "-Y" && x == "+X";
}

// A JPEG 2000 codestream from start: its size segment follows the start marker and gives the
// reference grid's far corner and the picture's offset into it.
bool codestreamSize(std::istream& in, std::streamoff start, long long& width, long long& height) {
    unsigned char markers[4];
    uint64_t xEnd, yEnd, xStart, yStart;
    if (!in.seekg(start) || !in.read(reinterpret_cast<char*>(markers), 4) ||
        std::memcmp(markers, "\xFF\x4F\xFF\x51", 4) != 0 || !in.seekg(4, std::ios::cur) ||
        !readNumber(in, 4, false, xEnd) || !readNumber(in, 4, false, yEnd) ||
        !readNumber(in, 4, false, xStart) || !readNumber(in, 4, false, yStart) || xStart >= xEnd ||
        yStart >= yEnd)
        return false;
    width = static_cast<long long>(xEnd - xStart);
    height = static_cast<long long>(yEnd - yStart);
    return true;
}

// A JP2 file: boxes up to the codestream's, whose size is the one decoded (the header box's
// may differ from it).
bool jp2Size(std::istream& in, long long& width, long long& height) {
    std::streamoff box = 0;
    for (int boxes = 0; boxes < 1000; ++boxes) {
        uint64_t length;
        char type[4];
        if (!in.seekg(box) || !readNumber(in, 4, false, length) || !in.read(type, 4))
            return false;
        std::streamoff header = 8;
        if (length == 1) {
            if (!readNumber(in, 8, false, length))
                return false;
            header = 16;
        }
        if (std::memcmp(type, "jp2c", 4) == 0)
            return codestreamSize(in, box + header, width, height);
        if (length < static_cast<uint64_t>(header) || length > (uint64_t(1) << 62))
            return false;
        box += static_cast<std::streamoff>(length);
    }
    return false;
}

// A NUL-ended name of at most 255 letters.
bool readName(std::istream& in, std::string& name) {
    name.clear();
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == 0)
            return true;
        if (name.size() == 255)
            return false;
        name += static_cast<char>(c);
    }
    return false;
}

// OpenEXR: the attributes of the (first part's) header up to its data window, the rectangle
// of the pixels stored, corners included.
bool exrSize(std::istream& in, long long& width, long long& height) {
    in.seekg(8);
    std::string name, type;
    for (int attributes = 0; attributes < 1000; ++attributes) {
        long long size;
        if (!readName(in, name) || name.empty() || !readName(in, type) ||
            !readSigned32(in, true, size) || size < 0)
            return false;
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            long long xMin, yMin, xMax, yMax;
            if (!readSigned32(in, true, xMin) || !readSigned32(in, true, yMin) ||
                !readSigned32(in, true, xMax) || !readSigned32(in, true, yMax))
                return false;
            width = xMax - xMin + 1;
            height = yMax - yMin + 1;
            return true;
        }
        if (!in.seekg(size, std::ios::cur))
            return false;
    }
    return false;
}

bool startsWith(const char* start, size_t length, const char* signature, size_t n) {
    return length >= n && std::memcmp(start, signature, n) == 0;
}
} // namespace

bool ofReadImageSize(const std::string& path, long long& width, long long& height) {
    std::ifstream in(path, std::ios::binary);
    char s[12] = {};
    in.read(s, sizeof s);
    size_t n = static_cast<size_t>(in.gcount());
    in.clear();
    auto is = [&](const char* signature, size_t length) {
        return startsWith(s, n, signature, length);
    };
    long long w = 0, h = 0;
    bool read = false;
    if (is("\x89PNG\r\n\x1a\n", 8))
        read = pngSize(in, w, h);
    else if (is("\xFF\xD8", 2))
        read = jpegSize(in, w, h);
    else if (is("BM", 2))
        read = bmpSize(in, w, h);
    else if (is("II*\0", 4) || is("MM\0*", 4))
        read = tiffSize(in, s[0] == 'I', false, w, h);
    else if (is("II+\0", 4) || is("MM\0+", 4))
        read = tiffSize(in, s[0] == 'I', true, w, h);
    else if (is("RIFF", 4) && n >= 12 && std::memcmp(s + 8, "WEBP", 4) == 0)
        read = webpSize(in, w, h);
    else if (is("\x59\xA6\x6A\x95", 4))
        read = sunRasterSize(in, w, h);
    else if (n >= 3 && s[0] == 'P' && s[1] != 0 && std::strchr("123456fF", s[1]) && isBlank(s[2]))
        read = netpbmSize(in, w, h);
    else if (n >= 3 && s[0] == 'P' && s[1] == '7' && isBlank(s[2]))
        read = pamSize(in, w, h);
    else if (is("#?RGBE", 6) || is("#?RADIANCE", 10))
        read = radianceSize(in, w, h);
    else if (is("\xFF\x4F\xFF\x51", 4))
        read = codestreamSize(in, 0, w, h);
    else if (is("\0\0\0\x0cjP  \r\n\x87\n", 12))
        read = jp2Size(in, w, h);
    else if (is("\x76\x2F\x31\x01", 4))
        read = exrSize(in, w, h);
    if (read) {
        width = w;
        height = h;
    }
    return read;
}
