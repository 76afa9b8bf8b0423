#pragma once

#include <string>

// The width and height a picture file states in its header, read without decoding the picture
// (only the bytes up to the size are read, at most the first 64 KB of a text header), for
// every format the decoder takes but those of its geographic and medical libraries: PNG, JPEG,
// BMP, TIFF and BigTIFF, WebP, the netpbm maps (PBM, PGM, PPM, PAM, PFM), Sun raster,
// Radiance HDR, JPEG 2000 (codestream or JP2) and OpenEXR. False for any other file and for
// a header that cannot be read. Any thread.
bool ofReadImageSize(const std::string& path, long long& width, long long& height);
