/*
 * Spreads each drumming melody over a ring of 128 slots covering one beat, and fires the slots as
 * the beat's phase advances. Edits (insert, remove, hit counts, drum type) take `mutex` once,
 * change the slots through the Locked helpers and wake the sleeping player. tick walks the
 * position forward slot by slot, firing each one under `mutex`, while slotStartMs and nextHit tell
 * the player when the next slot holding a hit is due. The static tables map drum types and
 * drum-mode steps to note numbers.
 */
#include "DrumKit.h"

#include "DrumInfo.h"
#include "Melody.h"
#include "platform/ofThread.h"
#include "platform/ofUtils.h"

#include <algorithm>
#include <cmath>
#include <iostream>

// Defined here as well: std::min takes it by reference, which needs its storage.
const int DrumKit::maxHits;

// Only empties the slots; the melodies listed in them are not freed here.
DrumKit::~DrumKit() {
    clear();
}

void DrumKit::drum(DrumEvent& slot, float volume, float offset, float duration) {
    for (Melody* m : slot) {
        // The high byte of a non-negative instrument picks the MIDI port (0x203 gives port 2); a
        // negative instrument plays on port 0. A listed melody always has a drum state, since
        // insertLocked lists none without one.
        int port = m->instrument < 0 ? 0 : m->instrument >> 8;
        m->drumState->sendDrum(m, port, volume + m->veloOffset, offset, duration);
    }
}

void DrumKit::initTypes(const std::string& text, int* table, int& count) {
    count = 0;
    bool ignoring = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t begin = text.find_first_not_of(", ", at);
        if (begin == std::string::npos)
            break;
        size_t end = text.find_first_of(", ", begin);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(begin, end - begin);
        at = end;
        // Once the table is full, the remaining pieces are only printed, with "ignored" before the
        // first of them.
        if (count < maxDrumTypes) {
            table[count] = ofToInt(piece);
            std::cout << table[count++] << " ";
            continue;
        }
        if (!ignoring)
            std::cout << "ignored ";
        ignoring = true;
        std::cout << piece << " ";
    }
    std::cout << "[" << count << "] " << text << std::endl;
}

int DrumKit::getDrumType(int index) {
    if (numDrumTypes <= 0)
        return 0;
    // The double modulo keeps negative indices in range: index -1 with 5 types gives (-1 + 5) % 5
    // = 4.
    return drumTypes[((index % numDrumTypes) + numDrumTypes) % numDrumTypes];
}

// A target of 128 or more would never be reached.
int DrumKit::slotOf(float phase) {
    // A tiny negative phase leaves a fractional part that rounds to 1.0f, giving 128, which the
    // modulo folds back to slot 0.
    return static_cast<int>((phase - std::floor(phase)) * numSlots) % numSlots;
}

int DrumKit::slotAt(long ms, int period) {
    return slotOf(float(ms) / float(std::max(period, 1)));
}

long DrumKit::slotStartMs(int slot, int period) {
    period = std::max(period, 1);
    // The exact start, then the float rounding of slotAt settled either way.
    long ms = std::min<long>(period, (long(slot) * period + numSlots - 1) / numSlots);
    while (ms > 0 && slotAt(ms - 1, period) >= slot)
        --ms;
    while (ms < period && slotAt(ms, period) < slot)
        ++ms;
    return ms;
}

int DrumKit::nextHit(int slot) {
    MutexLock<Mutex> guard(mutex);
    // i runs up to numSlots, so slot itself is checked last.
    for (int i = 1; i <= numSlots; ++i) {
        int s = ((slot + i) % numSlots + numSlots) % numSlots;
        if (!slots[s].empty())
            return s;
    }
    return -1;
}

void DrumKit::setPlayer(ofThread* thread) {
    MutexLock<Mutex> guard(mutex);
    player = thread;
}

void DrumKit::dropPlayer(ofThread* thread) {
    MutexLock<Mutex> guard(mutex);
    if (player == thread)
        player = nullptr;
}

void DrumKit::wakePlayer() {
    MutexLock<Mutex> guard(mutex);
    wakePlayerLocked();
}

void DrumKit::wakePlayerLocked() {
    if (player)
        player->wake();
}

void DrumKit::tick(float phase, float volume, float offset, float period) {
    // A phase that is no number fires nothing.
    if (!std::isfinite(phase))
        return;
    int target = slotOf(phase);
    float duration = static_cast<float>(0.9 * period);
    // Each slot between the last one fired and the target fires once: position 120 and target 5
    // fire 121 to 127, then 0 to 5. The lock is taken per slot, so edits can land between two
    // slots.
    while (position != target) {
        position = (position + 1) % numSlots;
        MutexLock<Mutex> guard(mutex);
        drum(slots[position], volume, offset, duration);
    }
}

void DrumKit::skipTo(float phase) {
    if (std::isfinite(phase))
        position = slotOf(phase);
}

void DrumKit::mustHaveDrum(Melody* m) {
    if (!m->drumState)
        m->drumState = new DrumInfo();
}

void DrumKit::insert(Melody* m) {
    MutexLock<Mutex> guard(mutex);
    insertLocked(m);
}

void DrumKit::remove(Melody* m) {
    MutexLock<Mutex> guard(mutex);
    removeLocked(m);
}

void DrumKit::incMelody(Melody* m) {
    MutexLock<Mutex> guard(mutex);
    mustHaveDrum(m);
    DrumInfo* d = m->drumState;
    // A listed melody is taken out first, so inserting it with the new count does not list it
    // twice.
    if (d->hits != 0)
        removeLocked(m);
    d->hits = std::min(d->hits + 1, maxHits);
    insertLocked(m);
}

void DrumKit::decMelody(Melody* m) {
    MutexLock<Mutex> guard(mutex);
    DrumInfo* d = m->drumState;
    if (!d || d->hits == 0)
        return;
    removeLocked(m);
    d->hits--;
    if (d->hits > 0)
        insertLocked(m);
}

void DrumKit::assignDrum(Melody* m) {
    MutexLock<Mutex> guard(mutex);
    mustHaveDrum(m);
    // The melody is removed whether or not it is listed, so a changed centre or hit count moves
    // its hits instead of adding more.
    removeLocked(m);
    if (m->drumState->hits != 0)
        insertLocked(m);
}

void DrumKit::changeDrum(Melody* m) {
    MutexLock<Mutex> guard(mutex);
    mustHaveDrum(m);
    DrumInfo* d = m->drumState;
    if (numDrumTypes > 0)
        d->typeIndex = ((d->typeIndex + 1) % numDrumTypes + numDrumTypes) % numDrumTypes;
}

int DrumKit::plusDrum(Melody* m) {
    return changeMaxHit(m, 1);
}

int DrumKit::minusDrum(Melody* m) {
    return changeMaxHit(m, -1);
}

void DrumKit::clear() {
    MutexLock<Mutex> guard(mutex);
    for (DrumEvent& slot : slots)
        slot.clear();
    // The player is woken so it stops waiting for a slot that no longer holds a hit.
    wakePlayerLocked();
}

void DrumKit::insertLocked(Melody* m) {
    if (!m->drumState)
        return;
    int k = std::min(m->drumState->hits, maxHits);
    if (k <= 0)
        return;
    // Example: 4 hits with centre x 300 in a width of 600 give s0 = 64 and slots 64, 68, 72 and
    // 76. From 17 hits on, the step is 1 and the hits take consecutive slots.
    int step = std::max(16 / k, 1);
    // A melody never placed in a picture has no width to take its slot from: slot 0. A centre
    // moved off the picture is taken round the cycle before it becomes an int.
    float product = m->width > 0 ? m->center.x / m->width * numSlots : 0.0f;
    int s0 = static_cast<int>(std::fmod(product, static_cast<float>(numSlots)));
    for (int i = 0; i < k; ++i) {
        // A negative s0, from a centre left of the picture, is wrapped into 0..127 here.
        int s = ((s0 + i * step) % numSlots + numSlots) % numSlots;
        slots[s].push_back(m);
    }
    wakePlayerLocked();
}

void DrumKit::removeLocked(Melody* m) {
    for (DrumEvent& slot : slots)
        slot.erase(std::remove(slot.begin(), slot.end(), m), slot.end());
    wakePlayerLocked();
}

int DrumKit::changeMaxHit(Melody* m, int delta) {
    MutexLock<Mutex> guard(mutex);
    mustHaveDrum(m);
    // From maxHit 0 (all hits) the count starts at 4, so plusDrum yields 5 and minusDrum yields 3.
    return m->drumState->changeMaxHit(delta);
}
