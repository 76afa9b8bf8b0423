#include "testApp.h"

#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "platform/ofAppRunner.h"
#include "platform/ofConsole.h"
#include "platform/ofImage.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <iostream>

namespace {

const char* const valueNames[] = {
    "",        "tick", "bpm",   "drcnt",  "drtype", "echo",        "legato", "offset", "vol",
    "quality", "dest", "chord", "device", "alpha",  "displayMode", "dd",     "ch",     "positionx"};

constexpr int maxEcho = 16;
constexpr int maxVolume = 127;
// A melody's centre, in picture pixels, may lie off the picture by up to the largest picture's
// side: its notes' places stay far within an int, also once scaled to a controller value.
constexpr double maxCentre = 2.0 * ofImage::maxSide;

// What a numeric value may be: within lowest..highest, and finite. A whole value is taken by
// its whole-number part.
struct ValueRange {
    double lowest;
    double highest;
    bool whole;

    bool holds(float x) const {
        if (!std::isfinite(x))
            return false;
        double value = whole ? std::trunc(static_cast<double>(x)) : x;
        return value >= lowest && value <= highest;
    }
};

constexpr ValueRange none{0, -1, false};
constexpr ValueRange anyWhole{INT_MIN, INT_MAX, true};
constexpr ValueRange anyNumber{-FLT_MAX, FLT_MAX, false};
constexpr ValueRange centre{-maxCentre, maxCentre, false};

// Indexed by value id; the text values have none.
const ValueRange valueRanges[] = {
    none,
    {testApp::minTick, testApp::maxTick, true}, // tick
    {1, testApp::maxBpm, true},                 // bpm
    {0, DrumKit::numSlots, true},               // drcnt
    anyWhole,                                   // drtype, wraps
    {0, maxEcho, true},                         // echo
    anyNumber,                                  // legato
    centre,                                     // offset
    anyWhole,                                   // vol
    anyWhole,                                   // quality
    none,                                       // dest
    none,                                       // chord
    none,                                       // device
    {0, testApp::maxAlpha, true},               // alpha
    {0, testApp::lastDisplayMode, true},        // displayMode
    anyNumber,                                  // dd
    anyWhole,                                   // ch
    centre,                                     // positionx
};
static_assert(sizeof valueRanges / sizeof valueRanges[0] == positionXId + 1,
              "one range for each value id");

// The ids that setValue applies, those with a range; the others (the texts, unknown ids) are
// only passed on.
bool isNumericValue(int id) {
    return id >= tickId && id <= positionXId && valueRanges[id].lowest <= valueRanges[id].highest;
}

bool isMelodyValue(int id) {
    return id == drumCountId || id == drumTypeId || (id >= echoId && id <= chordId) ||
           id == dynamicId || id == channelId || id == positionXId;
}

void reportIgnored(int id, float x) {
    ofConsoleOut() << "ignored " << valueNames[id] << "=" << x << std::endl;
}
} // namespace

Melody* testApp::resolveMelody(int melodyId) {
    return melodyId < 0 ? controller.getCurrentMelody() : controller.getMelody(melodyId);
}

void testApp::setValue(int id, float x, int melodyId, bool broadcast) {
    if (isNumericValue(id)) {
        bool applied;
        {
            // The melody player reads the melodies' settings under the same lock.
            AppLockGuard guard(&appLock);
            Melody* melody = resolveMelody(melodyId);
            applied = !(melody || !isMelodyValue(id)) || applyValue(id, x, melody);
        }
        if (!applied) {
            reportIgnored(id, x);
            return;
        }
    }
    if (broadcast)
        mirror->value(id, x, melodyId);
    recorder->value(id, x, melodyId);
}

// Applies a numeric value; false when it lies outside its range or its target cannot hold
// it. Every value from outside (peers, OSC, the command and melodies files, the panels) comes
// here, so the arithmetic it reaches later always has a value of its range.
bool testApp::applyValue(int id, float x, Melody* melody) {
    const ValueRange& range = valueRanges[id];
    if (!range.holds(x))
        return false;
    // Within an int: the range said so.
    int n = range.whole ? static_cast<int>(std::trunc(x)) : 0;
    switch (id) {
    case tickId:
        baseTick = n;
        return true;
    case bpmId:
        bpm = n;
        beatPeriod = 60000 / n;
        drumKit.wakePlayer();
        return true;
    case drumCountId:
        DrumKit::mustHaveDrum(melody);
        melody->drumState->hits = n;
        drumKit.assignDrum(melody);
        return true;
    case drumTypeId:
        if (DrumKit::numDrumTypes <= 0)
            return false;
        DrumKit::mustHaveDrum(melody);
        melody->drumState->typeIndex =
            (n % DrumKit::numDrumTypes + DrumKit::numDrumTypes) % DrumKit::numDrumTypes;
        drumKit.assignDrum(melody);
        return true;
    case echoId:
        melody->echo = n;
        return true;
    case legatoId:
        melody->legato = x;
        return true;
    case offsetId:
    case positionXId: {
        ofVec3f center = melody->center;
        (id == offsetId ? center.y : center.x) = x;
        melody->moveTo(center);
        return true;
    }
    case volumeId:
        melody->veloOffset = n;
        return true;
    case qualityId:
        melody->quality = n;
        return true;
    case alphaId:
        alpha = n;
        return true;
    case displayModeId:
        displayMode = n;
        return true;
    case dynamicId:
        melody->setDynamic(x);
        return true;
    case channelId:
        if (!melody->takesChannel(n))
            return false;
        melody->instrument = n;
        return true;
    default:
        return true;
    }
}

void testApp::setStrValue(int id, std::string text, int melodyId, bool broadcast) {
    {
        AppLockGuard guard(&appLock);
        applyStrValue(id, text, resolveMelody(melodyId));
    }
    if (broadcast)
        mirror->svalue(id, text, melodyId);
    recorder->svalue(id, text, melodyId);
}

void testApp::applyStrValue(int id, const std::string& text, Melody* melody) {
    if (id == deviceId) {
        midiOut.selectMidi(text);
        gui.updateInstruments(melody);
        return;
    }
    if (!melody)
        return;
    if (id == destId) {
        melody->setDest(text);
        gui.updateInstruments(melody);
    } else if (id == chordId) {
        melody->setChord(text);
    }
}

void testApp::adjustVolume(Melody* melody, int delta, bool broadcast) {
    int volume;
    {
        AppLockGuard guard(&appLock);
        // Each value is brought into its range before the step, so that a value set out of
        // range elsewhere cannot overflow it.
        volume = melody->veloOffset = std::clamp(
            std::clamp(melody->veloOffset, -maxVolume, maxVolume) + delta, -maxVolume, maxVolume);
    }
    reportValue(volumeId, volume, melody->id, broadcast);
}

// Also kept within the tick's own range, whatever the control's range.
void testApp::adjustTick(int delta, bool broadcast) {
    int tick = std::clamp(baseTick.load(), minTick, maxTick) + delta;
    tickControl.validate(tick);
    baseTick = std::clamp(tick, minTick, maxTick);
    reportValue(tickId, baseTick, -1, broadcast);
}

// Also kept within 1..maxBpm, so the beat period always follows the bpm.
void testApp::adjustPeriod(int delta, bool broadcast) {
    int value = std::clamp(bpm.load(), 1, maxBpm) + delta;
    bpmControl.validate(value);
    bpm = std::clamp(value, 1, maxBpm);
    beatPeriod = 60000 / bpm;
    drumKit.wakePlayer();
    reportValue(bpmId, bpm, -1, broadcast);
}

void testApp::select(int melodyId) {
    controller.setCurrentMelody(melodyId);
    mirror->select(melodyId);
    recorder->select(melodyId);
}

void testApp::goTo(float x, float y) {
    int w = ofGetWidth();
    int h = ofGetHeight();
    if (w == 0 || h == 0 || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;
    double px = static_cast<double>(w) / image.getWidth() * x;
    double py = static_cast<double>(h) / image.getHeight() * y;
    if (!std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > INT_MAX ||
        std::fabs(py) > INT_MAX)
        return;
    mousePressed(static_cast<int>(px), static_cast<int>(py), 0);
}

bool testApp::isAllowed(int key) {
    return std::find(ignoredKeys.begin(), ignoredKeys.end(), key) == ignoredKeys.end();
}

void testApp::reportValue(int id, float x, int melodyId, bool toPeers) {
    if (toPeers)
        mirror->value(id, x, melodyId);
    recorder->value(id, x, melodyId);
}

void testApp::reportStrValue(int id, const std::string& text, int melodyId, bool toPeers) {
    if (toPeers)
        mirror->svalue(id, text, melodyId);
    recorder->svalue(id, text, melodyId);
}
