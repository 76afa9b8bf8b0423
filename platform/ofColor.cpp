/*
 * Implements the colour: every setter clamps its channels into 0..255 through clampByte. The HSB
 * conversions use the hexcone model, scaled so that hue, saturation and brightness all run 0..255.
 * setBrightness makes a round trip through getHue and getSaturation, so it keeps hue and
 * saturation only as far as 8-bit rounding allows.
 */
#include "ofColor.h"

#include <algorithm>
#include <cmath>

namespace {
unsigned char clampByte(float v) {
    // Written as !(v > 0) so that NaN maps to 0 as well.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    // Truncates fractions: 12.9 becomes 12.
    return static_cast<unsigned char>(v);
}
} // namespace

const ofColor ofColor::white(255, 255, 255);
const ofColor ofColor::black(0, 0, 0);
const ofColor ofColor::gray(128, 128, 128);
const ofColor ofColor::red(255, 0, 0);
const ofColor ofColor::green(0, 128, 0);
const ofColor ofColor::blue(0, 0, 255);
const ofColor ofColor::yellow(255, 255, 0);
const ofColor ofColor::aqua(0, 255, 255);
const ofColor ofColor::aquamarine(127, 255, 212);

ofColor::ofColor(int r, int g, int b, int a) {
    set(r, g, b, a);
}

ofColor::ofColor(int gray, int a) {
    set(gray, gray, gray, a);
}

// Delegates so that the alpha is clamped like any other channel.
ofColor::ofColor(const ofColor& c, int alpha) : ofColor(c.r, c.g, c.b, alpha) {}

ofColor ofColor::fromHex(int hex, int alpha) {
    ofColor c;
    c.setHex(hex, alpha);
    return c;
}

ofColor ofColor::fromHsb(float hue, float saturation, float brightness, float alpha) {
    ofColor c;
    c.setHsb(hue, saturation, brightness);
    c.a = clampByte(alpha);
    return c;
}

void ofColor::set(int nr, int ng, int nb, int na) {
    r = clampByte(static_cast<float>(nr));
    g = clampByte(static_cast<float>(ng));
    b = clampByte(static_cast<float>(nb));
    a = clampByte(static_cast<float>(na));
}

void ofColor::setHex(int hex, int alpha) {
    set((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alpha);
}

int ofColor::getHex() const {
    // Alpha is left out: red in bits 16..23, green in 8..15, blue in 0..7.
    return (r << 16) | (g << 8) | b;
}

float ofColor::getBrightness() const {
    return std::max({r, g, b});
}

float ofColor::getLightness() const {
    return (r + g + b) / 3.f;
}

float ofColor::getSaturation() const {
    float max = getBrightness();
    if (max == 0)
        return 0;
    float min = std::min({r, g, b});
    // For (200, 100, 50): 255 * 150 / 200 = 191.25.
    return 255.f * (max - min) / max;
}

float ofColor::getHue() const {
    float max = std::max({r, g, b});
    float min = std::min({r, g, b});
    float delta = max - min;
    if (delta == 0)
        return 0;
    float hue;
    if (r == max)
        hue = (g - b) / delta;
    else if (g == max)
        hue = 2 + (b - r) / delta;
    else
        hue = 4 + (r - g) / delta;
    // Sixths of the colour wheel scaled to 0..255: pure green gives 2 * 42.5 = 85.
    hue *= 255.f / 6.f;
    if (hue < 0)
        hue += 255.f;
    return hue;
}

void ofColor::setHsb(float hue, float saturation, float brightness) {
    saturation = std::clamp(saturation, 0.f, 255.f);
    brightness = std::clamp(brightness, 0.f, 255.f);
    // Grey or black: hue has no effect.
    if (saturation == 0 || brightness == 0) {
        r = g = b = clampByte(brightness);
        return;
    }
    // fmod and the wrap bring any hue, negative or past 255, into [0, 255).
    float h = std::fmod(hue, 255.f);
    if (h < 0)
        h += 255.f;
    h = h * 6.f / 255.f;
    // h lies in [0, 6), so sector is 0..5, and default covers 5.
    int sector = static_cast<int>(h);
    float f = h - sector;
    float s = saturation / 255.f;
    float v = brightness;
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    float rr, gg, bb;
    switch (sector) {
    case 0:
        rr = v, gg = t, bb = p;
        break;
    case 1:
        rr = q, gg = v, bb = p;
        break;
    case 2:
        rr = p, gg = v, bb = t;
        break;
    case 3:
        rr = p, gg = q, bb = v;
        break;
    case 4:
        rr = t, gg = p, bb = v;
        break;
    default:
        rr = v, gg = p, bb = q;
        break;
    }
    // Rounded rather than truncated, so values such as 254.6 become 255.
    r = clampByte(std::round(rr));
    g = clampByte(std::round(gg));
    b = clampByte(std::round(bb));
}

void ofColor::setBrightness(float brightness) {
    setHsb(getHue(), getSaturation(), brightness);
}
