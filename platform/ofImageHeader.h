#pragma once

#include <string>

// The width and height a PNG, JPEG or BMP file states in its header, read without decoding
// the picture (only the bytes up to the size are read). False for any other format and for a
// header that cannot be read. Any thread.
bool ofReadImageSize(const std::string& path, long long& width, long long& height);
