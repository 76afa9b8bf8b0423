#pragma once

// A GL texture; empty until allocated.
class ofTexture {
public:
    bool isAllocated() const { return false; }
};
