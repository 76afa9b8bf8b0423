#pragma once

// The loaded picture.
class ofImage {
public:
    int getWidth() const { return 0; }
    int getHeight() const { return 0; }
};
