#pragma once

#include <string>

// Writes a photograph-sized JPEG (4000 x 3000 unless told) to path: hundreds of coloured shapes
// over a sky-to-ground gradient, all under a camera's grain. The grain breaks every threshold
// into countless specks, so its analysis takes as long as a real photograph's (seconds). The
// same picture every time.
void writeBigPhoto(const std::string& path, int width = 4000, int height = 3000);
