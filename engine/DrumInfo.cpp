#include "DrumInfo.h"

#include "DrumKit.h"
#include "Melody.h"
#include "platform/ofRandom.h"

#include <algorithm>

// Defined here as well: std::clamp takes it by reference, which needs its storage.
const int DrumInfo::hitRun;

float DrumInfo::getVolumeAdjustment() {
    // Also back to the start when the hit count fell below the position used last.
    if (++accentIdx >= hits || accentIdx >= numAccents)
        accentIdx = 0;
    float r = ofRandom(100);
    if (r > 90 || accent[accentIdx] == 0)
        accent[accentIdx] = ofRandom(5);
    return accent[accentIdx];
}

bool DrumInfo::getDrumHit() {
    if (maxHit == 0)
        return true;
    bool sounds = hitCounter < maxHit;
    hitCounter = (hitCounter + 1) % hitRun;
    return sounds;
}

int DrumInfo::changeMaxHit(int delta) {
    if (maxHit == 0)
        maxHit = hitRun / 2;
    maxHit = std::clamp(maxHit + delta, 1, hitRun);
    return maxHit;
}

void DrumInfo::sendDrum(Melody* m, int port, float volume, float offset, float duration) {
    if (DrumKit::numDrumTypes <= 0 || !getDrumHit())
        return;
    float a = getVolumeAdjustment();
    int note = DrumKit::getDrumType(typeIndex);
    float level = std::clamp(volume - a, 0.0f, 127.0f);
    m->sendDrum(port, note, level, offset, duration);
    hit = true;
}
