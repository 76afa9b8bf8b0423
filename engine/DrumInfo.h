#pragma once

class Melody;

// The drum part of one melody: which drum type it strikes, how often in every beat cycle,
// which of those hits sound and how much weaker each one is than the envelope level.
//
// Threads: the drum player thread calls sendDrum (and so getDrumHit and getVolumeAdjustment)
// under appLock and the drum kit's mutex. The kit's operations change hits, typeIndex and
// maxHit under the kit's mutex, the value interface sets hits and typeIndex under appLock; the
// frame reads and clears hit under appLock.
class DrumInfo {
public:
    static const int numAccents = 64;
    // Of every run of this many hits, the first maxHit sound.
    static const int hitRun = 8;

    DrumInfo() = default;
    virtual ~DrumInfo() = default;

    // The level reduction of the next hit position of the cycle, 0..5: kept per position, drawn
    // anew for about one hit in ten.
    virtual float getVolumeAdjustment();
    // Whether this hit sounds; counts the hit within its run of hitRun.
    virtual bool getDrumHit();

    // Moves maxHit by delta within 1..hitRun (0, all hits, first counts as 4); returns it.
    int changeMaxHit(int delta);
    // One hit of melody m on MIDI port `port`: when it sounds, the drum type's note at volume
    // less the accent, and hit is set. Nothing without drum types.
    void sendDrum(Melody* m, int port, float volume, float offset, float duration);

    bool hit = false;  // set by a sounding hit; the frame flashes the melody and clears it
    int hits = 0;      // hits per cycle
    int typeIndex = 0; // index into DrumKit::drumTypes, taken round the table
    float accent[numAccents] = {};
    int accentIdx = 0;  // the hit position used last
    int maxHit = 0;     // how many of every hitRun hits sound; 0: all
    int hitCounter = 0; // position within the current run, 0..hitRun-1
};
