#include "testApp.h"

#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "platform/ofAppRunner.h"
#include "platform/ofConsole.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

namespace {

const char* const valueNames[] = {
    "",        "tick", "bpm",   "drcnt",  "drtype", "echo",        "legato", "offset", "vol",
    "quality", "dest", "chord", "device", "alpha",  "displayMode", "dd",     "ch",     "positionx"};

constexpr int maxBpm = 60000;
constexpr int maxEcho = 16;
constexpr int maxVolume = 127;

// The whole-number part of x when it lies in lo..hi; a value outside, or not finite, is never
// converted.
bool wholeIn(float x, long lo, long hi, int& result) {
    if (!std::isfinite(x))
        return false;
    double whole = std::trunc(static_cast<double>(x));
    if (whole < lo || whole > hi)
        return false;
    result = static_cast<int>(whole);
    return true;
}

// A MIDI channel is 1..16 in the low byte (0 for OSC); the sample player takes any low byte
// as its folder, so its melodies reach folders past 16.
bool isChannelNumber(int c, const Melody& melody) {
    return c == -1 || (c >= 0 && (melody.dest == Melody::DEST_AUDIO || (c & 0xFF) <= 16));
}

// The ids that setValue applies; the others (the texts, unknown ids) are only passed on.
bool isNumericValue(int id) {
    return id >= tickId && id <= positionXId && id != destId && id != chordId && id != deviceId;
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

// Applies a numeric value; false when its target cannot hold it.
bool testApp::applyValue(int id, float x, Melody* melody) {
    int n = 0;
    switch (id) {
    case tickId:
        if (!wholeIn(x, minTick, maxTick, n))
            return false;
        baseTick = n;
        return true;
    case bpmId:
        if (!wholeIn(x, 1, maxBpm, n))
            return false;
        bpm = n;
        beatPeriod = 60000 / bpm;
        drumKit.wakePlayer();
        return true;
    case drumCountId:
        if (!wholeIn(x, 0, DrumKit::numSlots, n))
            return false;
        DrumKit::mustHaveDrum(melody);
        melody->drumState->hits = n;
        drumKit.assignDrum(melody);
        return true;
    case drumTypeId:
        if (DrumKit::numDrumTypes <= 0 || !wholeIn(x, INT_MIN, INT_MAX, n))
            return false;
        DrumKit::mustHaveDrum(melody);
        melody->drumState->typeIndex =
            (n % DrumKit::numDrumTypes + DrumKit::numDrumTypes) % DrumKit::numDrumTypes;
        drumKit.assignDrum(melody);
        return true;
    case echoId:
        return wholeIn(x, 0, maxEcho, melody->echo);
    case legatoId:
        if (!std::isfinite(x))
            return false;
        melody->legato = x;
        return true;
    case offsetId:
    case positionXId: {
        if (!std::isfinite(x))
            return false;
        ofVec3f center = melody->center;
        (id == offsetId ? center.y : center.x) = x;
        melody->moveTo(center);
        return true;
    }
    case volumeId:
        return wholeIn(x, INT_MIN, INT_MAX, melody->veloOffset);
    case qualityId:
        return wholeIn(x, INT_MIN, INT_MAX, melody->quality);
    case alphaId:
        return wholeIn(x, INT_MIN, INT_MAX, alpha);
    case displayModeId:
        return wholeIn(x, INT_MIN, INT_MAX, displayMode);
    case dynamicId:
        if (!std::isfinite(x))
            return false;
        melody->setDynamic(x);
        return true;
    case channelId:
        if (!wholeIn(x, INT_MIN, INT_MAX, n) || !isChannelNumber(n, *melody))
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
