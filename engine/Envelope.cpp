/*
 * Keeps an eight-level volume curve and a beat clock shared by the players. init has to run first;
 * it reads the volume range, the controller bindings and an optional starting curve. Control
 * changes from MIDI input rewrite single levels through handle. elapsedInCycleAt measures the low
 * 32 bits of the program clock against startMs under mutex. getValue turns that position into a
 * volume by joining the levels with straight lines, and the two draw methods show the levels.
 */
#include "Envelope.h"

#include "platform/ofClock.h"
#include "platform/ofGraphics.h"
#include "platform/ofUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// Tokens separated by commas and blanks; a run of separators counts as one.
std::vector<std::string> tokens(const char* text) {
    std::vector<std::string> found;
    std::string current;
    // A null text reads as empty and gives no tokens.
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == ',' || *c == ' ' || *c == '\t') {
            if (!current.empty())
                found.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    if (!current.empty())
        found.push_back(current);
    return found;
}

bool beginsWithNumber(const std::string& token) {
    // Tokens are never empty, so token[0] exists. "-3" and "+5" pass, but a lone sign or "x5" does
    // not.
    size_t digit = (token[0] == '-' || token[0] == '+') ? 1 : 0;
    return digit < token.size() && std::isdigit(static_cast<unsigned char>(token[digit]));
}

// The millisecond clock wraps here about every 49.7 days; elapsedInCycleAt takes differences, so
// the wrap does no harm.
uint32_t clockLow32() {
    return static_cast<uint32_t>(ofGetElapsedTimeMillis());
}
} // namespace

// The first cycle starts when the envelope is made.
Envelope::Envelope() : startMs(static_cast<int>(clockLow32())) {}

void Envelope::init(ofxIniSettings& settings) {
    // Each setting is limited to 0..127 and then taken as a fraction of 127, so the default 100
    // gives about 0.787.
    minVolume = settings.get("minVolume", 100, {0, maxLevel}) / float(maxLevel);
    maxVolume = settings.get("maxVolume", 127, {0, maxLevel}) / float(maxLevel);
    // The default list has nine numbers, but only the first eight levels take a controller, so 13
    // binds nothing.
    setSliders(settings.get("sliders", "2,3,4,5,6,8,9,12,13").c_str());
    std::string envelope = settings.get("envelope", "");
    if (!envelope.empty())
        setEnvelope(envelope.c_str());
}

void Envelope::setSliders(const char* text) {
    std::vector<std::string> found = tokens(text);
    for (int i = 0; i < numLevels; ++i)
        sliders[i] = i < int(found.size()) ? ofToInt(found[i]) : -1;
}

void Envelope::setEnvelope(const char* text) {
    std::vector<std::string> found = tokens(text);
    // levels[8] is never written from the text, so nine numbers still set only eight levels.
    for (int i = 0; i < numLevels && i < int(found.size()) && beginsWithNumber(found[i]); ++i)
        levels[i] = std::clamp(ofToInt(found[i]), 0, maxLevel);
    // Restores the rule that the ninth element mirrors the first after level 0 may have changed.
    levels[numLevels] = levels[0].load();
}

int Envelope::getSlider(int controller) const {
    if (controller < 0) // -1 marks an unbound level, not a controller
        return -1;
    // If two levels share a controller number, the lower index wins.
    for (int i = 0; i < numLevels; ++i)
        if (sliders[i] == controller)
            return i;
    return -1;
}

bool Envelope::handle(ofxMidiMessage& message) {
    if (message.status != MIDI_CONTROL_CHANGE)
        return false;
    int i = getSlider(message.control);
    if (i < 0)
        return false;
    int level = std::clamp(message.value, 0, maxLevel);
    levels[i] = level;
    // Keeps the wrap-around segment ending on the new first level.
    if (i == 0)
        levels[numLevels] = level;
    return true;
}

long Envelope::elapsedInCycle(long periodMs, bool moveStart) {
    // Read before the lock so that waiting for it does not shift the position.
    return elapsedInCycleAt(periodMs, clockLow32(), moveStart);
}

long Envelope::getTimeInCycle(long periodMs, uint64_t nowMs) {
    return elapsedInCycleAt(periodMs, static_cast<uint32_t>(nowMs), false);
}

long Envelope::elapsedInCycleAt(long periodMs, uint32_t now, bool moveStart) {
    long period = std::max(periodMs, 1L);
    Poco::FastMutex::ScopedLock lock(mutex);
    // The difference of the low 32 bits stays right when the clock passes 2^31 ms. It is
    // negative when another thread moved startMs past the time read above.
    int32_t elapsed = static_cast<int32_t>(now - static_cast<uint32_t>(startMs));
    // For example, startMs 1000, now 3500 and period 1000 give elapsed 2500 and inCycle 500. A
    // moved start then becomes 3000. An elapsed of -200 gives -200 % 1000 = -200, which is lifted
    // to 800.
    long inCycle = elapsed % period;
    if (inCycle < 0)
        inCycle += period;
    // startMs moves only after a full period and always lands on a cycle boundary, so after this
    // it lies within one period before now.
    if (moveStart && elapsed >= period)
        startMs = static_cast<int>(now - static_cast<uint32_t>(inCycle));
    return inCycle;
}

float Envelope::getValue(long periodMs) {
    long period = std::max(periodMs, 1L);
    float position = float(elapsedInCycle(period, true)) / float(period);
    return minVolume + getVolumeInternal(position) * (maxVolume - minVolume);
}

float Envelope::getRelativeTime(int periodMs) {
    long period = std::max(periodMs, 1);
    return float(elapsedInCycle(period, false)) / float(period);
}

float Envelope::getVolumeInternal(float position) const {
    if (!(position > 0)) // also catches NaN
        position = 0;
    else if (position > 1)
        position = 1;
    // For example, position 0.3 with the default levels gives x 2.4, between 80 and 90: (0.05 × 10
    // × 8 + 80) = 84, returned as 84/127. Position 1 gives lo = hi = 8, the mirror of level 0.
    float x = position * numLevels;
    int lo = int(std::floor(x));
    int hi = int(std::ceil(x));
    int low = levels[lo];
    if (lo == hi)
        return low / float(maxLevel);
    int high = levels[hi];
    return ((position - lo / float(numLevels)) * (high - low) * numLevels + low) / float(maxLevel);
}

void Envelope::draw(float x, float y, float w, float h, int percent) const {
    ofPushStyle();
    ofFill();
    ofSetHexColor(0xffffff);
    ofRect(x, y, w, h);
    // The width splits into nine equal bars: eight for the levels and one for percent.
    float bar = w / (numLevels + 1);
    ofSetHexColor(0x777777);
    for (int i = 0; i < numLevels; ++i) {
        float height = h / maxLevel * levels[i];
        ofRect(x + i * bar, y + h - height, bar, height);
    }
    ofSetHexColor(0x111111);
    // percent is taken out of 100, so 50 fills half the height.
    float height = h / 100 * percent;
    ofRect(x + numLevels * bar, y + h - height, bar, height);
    ofPopStyle();
}

void Envelope::draw(float x, float y, float w, float h) const {
    ofPushStyle();
    ofFill();
    // The strip has only the eight level boxes; the mirrored ninth level is not drawn.
    float box = w / numLevels;
    for (int i = 0; i < numLevels; ++i) {
        ofSetColor(levels[i].load());
        ofRect(x + i * box, y - h, box, h);
    }
    ofPopStyle();
}
