/*
 * Declares an 8-bit RGBA colour whose four public channel bytes default to opaque white. Its int
 * constructors and setters clamp to 0..255, and it has HSB accessors, equality over all four
 * channels and a set of named constants.
 */
#pragma once

// An 8-bit RGBA colour with the brightness helpers the drawing uses.
// Hue, saturation and brightness are all on the 0..255 scale.
class ofColor {
public:
    unsigned char r = 255, g = 255, b = 255, a = 255;

    ofColor() = default;
    ofColor(int r, int g, int b, int a = 255);
    // explicit: a lone int does not turn into a grey colour implicitly.
    explicit ofColor(int gray, int a = 255);
    ofColor(const ofColor& c, int a);

    static ofColor fromHex(int hex, int alpha = 255);
    static ofColor fromHsb(float hue, float saturation, float brightness, float alpha = 255);

    void set(int r, int g, int b, int a = 255);
    void setHex(int hex, int alpha = 255);
    int getHex() const;

    float getHue() const;
    float getSaturation() const;
    float getBrightness() const;
    float getLightness() const;
    void setHsb(float hue, float saturation, float brightness);
    void setBrightness(float brightness);

    bool operator==(const ofColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ofColor& o) const { return !(*this == o); }

    static const ofColor white, black, gray, red, green, blue, yellow, aqua, aquamarine;
};
