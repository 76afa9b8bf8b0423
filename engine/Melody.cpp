/*
 * Holds one melody traced from an outline: its points become Notes in a looping list, and current
 * marks the playing note. generate builds the notes from the points in one of several ways; merge,
 * reduce, split, extreme and the pause methods reshape the list later. On each player tick
 * playNext calls advance, which counts down the current note; when a note starts, playNext sends
 * it, with its chord tones or echoes, as NotePlayers through the senders that dest selects. Every
 * change of shape calls shapeEdited, which takes a fresh stamp from one sequence shared by all
 * melodies.
 */
#include "Melody.h"

#include "Analyzer.h"
#include "Chord.h"
#include "Conditions.h"
#include "DrumInfo.h"
#include "DrumKit.h"
#include "Duration.h"
#include "MidiInstruments.h"
#include "NoteSplitter.h"
#include "PeerText.h"
#include "Ptrn.h"
#include "Scale.h"
#include "platform/ofClock.h"
#include "platform/ofConsole.h"
#include "platform/ofKeys.h"
#include "platform/ofRandom.h"
#include "playback/MidiFile.h"
#include "playback/MidiOut.h"
#include "playback/NotePlayer.h"
#include "playback/OscSender.h"
#include "playback/SerialSender.h"
#include "playback/ThroughNotes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

// Chooses how generate builds notes without a pattern: 0 makes one note per point, 2 uses all
// points with angle-based lengths, and any other value uses vertical runs.
int Melody::gtype = 1;
// Only these keys are appended to history by storeKey, and only while historyOn is set.
std::string Melody::storedKeys = "ruiasjzvmU0123456789ABCDEFGZLVN";
bool Melody::historyOn = false;
bool Melody::multiPause = true;
// Length in ticks of the single rest that addPauses inserts when multiPause is off.
int Melody::pauseDuration = 50;
// Each echo starts this many milliseconds after the one before it. Each echo also changes velocity
// by echoVelocity and pitch by echoPitch.
int Melody::echoDelay = 2000;
int Melody::echoVelocity = -6;
int Melody::echoPitch = 0;

namespace {
// Shape stamps of all melodies come from one sequence, so that none is ever used twice.
std::atomic<uint64_t> lastShapeStamp{0};
} // namespace

// current starts at end because there are no notes yet; playNext does nothing until notes exist.
Melody::Melody(int id) : id(id), current(notes.end()) {
    shapeEdited();
}

void Melody::shapeEdited() {
    // fetch_add returns the old value, so the first stamp is 1 and 0 is never handed out.
    stamp.store(lastShapeStamp.fetch_add(1, std::memory_order_relaxed) + 1,
                std::memory_order_relaxed);
}

Melody::~Melody() {
    clear();
    delete drumState;
}

// The copy gets the points and settings but no notes until it is generated. It shares the pattern
// and sender pointers with this melody. The copy is discarded, and nullptr returned, when every
// point lies at distance 0 from the centre.
Melody* Melody::copy(int newId) {
    Melody* m = new Melody(newId);
    m->points = points;
    m->shapeEdited();
    m->rect = rect;
    m->setCenter(center, color);
    if (m->maxDist == 0) {
        delete m;
        return nullptr;
    }
    // copied marks the source, not the new melody.
    copied = true;
    // A copy of a copy still points at the first original's id.
    m->originId = originId >= 0 ? originId : id;
    m->chordMode = chordMode;
    m->ccFlags = ccFlags;
    m->width = width;
    m->height = height;
    m->quality = quality;
    m->instrument = instrument;
    m->drumMode = drumMode;
    m->effect = effect;
    m->marked = marked;
    m->totalDur = totalDur;
    m->paused = paused;
    m->modWheel = modWheel;
    m->portamento = portamento;
    m->reverse = reverse;
    m->veloOffset = veloOffset;
    m->legato = legato;
    m->history = history;
    m->patternIdx = patternIdx;
    m->pattern = pattern;
    m->midiOut = midiOut;
    m->osc = osc;
    m->serial = serial;
    m->audio = audio;
    return m;
}

// Distances ignore z. dynamic is the share of maxDist that the spread of distances covers: maxDist
// 100 and minDist 60 give 0.4, and equal distances give 1.
void Melody::setCenter(ofVec3f& c, ofColor col) {
    center = c;
    origin = c;
    maxDist = 0;
    minDist = 1e30f;
    for (const ofVec3f& p : points) {
        float d = ofVec3f(p.x, p.y, 0).distance(c);
        maxDist = std::max(maxDist, d);
        minDist = std::min(minDist, d);
    }
    dynamic = maxDist != minDist ? (maxDist - minDist) / maxDist : 1.0f;
    color = col;
    shapeEdited();
}

// Keeps only notes whose distance from the centre is a strict peak or trough between their
// neighbours. The first note's left neighbour is the last note. For example, distances 5, 8, 6
// keep the 8, since (8−5)(8−6) > 0. dur −1 is a temporary removal mark.
void Melody::extreme() {
    if (notes.size() <= 3)
        return;
    // Judge every note against its neighbours as they stand before any removal.
    float previous = notes.back()->distance(center);
    // The last note is never judged, since it has no next note in the list, so it always stays.
    auto last = std::prev(notes.end());
    for (auto it = notes.begin(); it != last; ++it) {
        float d = (*it)->distance(center);
        float next = (*std::next(it))->distance(center);
        if ((d - previous) * (d - next) <= 0)
            (*it)->dur = -1;
        previous = d;
    }
    for (auto it = notes.begin(); it != notes.end();) {
        if ((*it)->dur < 0) {
            delete *it;
            it = notes.erase(it);
        } else {
            ++it;
        }
    }
    // The old current may have been deleted, so play resumes from the first note.
    current = notes.begin();
    totalDur = sumDurations();
    shapeEdited();
}

void Melody::clear() {
    for (Note* n : notes)
        delete n;
    notes.clear();
    current = notes.end();
    totalDur = 0;
    shapeEdited();
}

// The one member set is refilled and returned by reference on each call, with every sender that
// dest does not name set to null.
SenderSet& Melody::getSenderSet() {
    senderSet.midiOut = (dest == DEST_MIDI || dest == DEST_MIDI_OSC) ? midiOut : nullptr;
    senderSet.osc = (dest == DEST_OSC || dest == DEST_MIDI_OSC) ? osc : nullptr;
    senderSet.serial = dest == DEST_SERIAL ? serial : nullptr;
    senderSet.audio = dest == DEST_AUDIO ? audio : nullptr;
    return senderSet;
}

// Each duration may be near INT_MAX, so the sum needs 64 bits.
int64_t Melody::sumDurations() const {
    int64_t sum = 0;
    for (const Note* n : notes)
        sum += n->dur;
    return sum;
}

namespace {
// highest - lowest, which an int cannot hold for every pair of settings.
float stepRange() {
    return static_cast<float>(static_cast<double>(Analyzer::highest) - Analyzer::lowest);
}

// A step limited to at most highest and then at least lowest, and only then cut to an int, so
// that settings at the int limits cannot overflow it.
int limitStep(double step) {
    step = std::min(step, static_cast<double>(Analyzer::highest));
    return static_cast<int>(std::max(step, static_cast<double>(Analyzer::lowest)));
}

// The scale step of a point's height: the top row is highest, the bottom about lowest.
int stepOfHeight(float y, int height) {
    // For example, highest 100, lowest 20 and height 400 give 0.2 steps per pixel: y 0 gives step
    // 100, y 200 gives 60, and y 400 gives 20.
    float s = stepRange() / height;
    return limitStep(Analyzer::highest - y * s);
}

int clampVelocity(int velo) {
    return std::max(0, std::min(127, velo));
}
} // namespace

// Resets the history and moves the centre back to its origin before the notes are rebuilt.
void Melody::generate(int w, int h, Ptrn* ptrn, NoteDuration* duration) {
    history.clear();
    center = origin;
    // A pattern without items counts as none: there is nothing to read from it.
    pattern = ptrn && !ptrn->isEmpty() ? ptrn : nullptr;
    width = w;
    height = h;
    clear();
    highlight = 10;
    if (pattern) {
        for (const ofVec3f& p : points) {
            PtrnItem* item = pattern->getNext();
            // A zero divisor is written back into the pattern item, so later reads of it see 1.
            // With 32 / divisor, a divisor of 4 gives 8 ticks.
            if (item->divisor == 0)
                item->divisor = 1;
            // A negative divisor would give a negative duration; -1 means "not started".
            int dur = std::max(0, 32 / item->divisor);
            notes.push_back(new Note(p, stepOfHeight(p.y, height), clampVelocity(item->velo),
                                     item->index == 0 ? 0 : 4, dur));
        }
        current = notes.begin();
        ofConsoleOut() << "Made " << notes.size() << " using " << pattern->name << std::endl;
    } else if (gtype == 2) {
        generateAllPoints(width, height);
        gravityDurations();
        limitDurations();
    } else {
        if (gtype == 0)
            generateAllPoints(width, height);
        else
            generateVert(width, height);
        if (duration)
            duration->assignDurations(this);
        limitDurations();
    }
    countDurations();
    shapeEdited();
}

void Melody::generateAllPoints(int, int h) {
    int n = static_cast<int>(points.size());
    // For example, 64 points give a step of 2.0, so draws of 1..8 give lengths of 2..16 ticks.
    // Above 512 points the step stays at 0.25.
    float step = n > 0 ? 128.0f / std::min(n, 512) : 0;
    for (const ofVec3f& p : points) {
        float r = ofRandom(1, 8);
        int d = static_cast<int>(r * step);
        // A point with x or y on a multiple of 4 lasts four times as long.
        if (static_cast<int>(p.x) % 4 == 0 || static_cast<int>(p.y) % 4 == 0)
            d = 4 * d;
        notes.push_back(new Note(p, stepOfHeight(p.y, h), 127, 0, d));
    }
    current = notes.begin();
    shapeEdited();
}

// Each run of two or more consecutive points with the same x becomes one note at the run's first
// point, lasting as many ticks as the run has points. For example, x values 5,5,5,7,9,9 give notes
// of 3 and 2 ticks, and the single 7 gives nothing.
void Melody::generateVert(int w, int h) {
    auto runStart = points.begin();
    while (runStart != points.end()) {
        auto runEnd = std::next(runStart);
        int length = 1;
        while (runEnd != points.end() && runEnd->x == runStart->x) {
            ++runEnd;
            ++length;
        }
        if (length >= 2) {
            const ofVec3f& p = *runStart;
            // Pitch here spans 64 steps over the height, unlike stepOfHeight, and velocity grows
            // from 63 at x 0.
            float velo = std::clamp(p.x * stepRange() / w + 63, 0.0f, 127.0f);
            int step = limitStep(Analyzer::highest - p.y * 64 / h);
            notes.push_back(new Note(p, step, static_cast<int>(velo), 0, length));
        }
        runStart = runEnd;
    }
    shapeEdited();
    // An outline whose consecutive points never share an x yields no notes; current is left at
    // end, so playNext stays silent.
    if (notes.empty()) {
        std::cerr << "nothing!" << std::endl;
        current = notes.end();
        return;
    }
    current = notes.begin();
}

void Melody::gravityDurations() {
    if (notes.empty())
        return;
    Note* previous = notes.back();
    for (Note* n : notes) {
        // The length follows the direction to the previous point: a previous point straight to the
        // left gives |π| × 5 + 1 = 16 ticks, and one straight to the right gives 1 tick.
        float a = std::atan2(previous->pt.y - n->pt.y, previous->pt.x - n->pt.x);
        n->dur = static_cast<int>(std::fabs(a) * 5 + 1);
        previous = n;
    }
}

void Melody::limitDurations() {
    for (Note* n : notes) {
        // Rests, which have a negative note, are capped at maxpause; sounding notes are capped at
        // maxnote.
        int cap = n->note >= 0 ? Analyzer::maxnote : Analyzer::maxpause;
        if (n->dur > cap)
            n->dur = cap;
    }
}

// Roughly quality percent of calls move the step within its octave; the rest return it unchanged.
// With 12 notes, 62 (m = 2) rises to 64, 66 (m = 6) rises to 67, 69 (m = 9) falls to 60, and 60
// stays.
int Melody::harmonize(int step) {
    if (ofRandom(0, 100) >= quality)
        return step;
    int n = Scale::getNumNotes();
    int m = step % n;
    int base = step - m;
    if (m == 0)
        return step;
    if (m <= 4)
        return base + 4;
    if (m <= 7)
        return base + 7;
    return base;
}

namespace {
// Index into a table of count entries, counted round it also from below.
int wrapIndex(int value, int count) {
    // For example, −1 with 12 entries gives 11.
    int index = value % count;
    return index < 0 ? index + count : index;
}

// The drum note of a step: the drum map's entry, or the step itself while the map is empty.
int drumNote(int step) {
    int count = DrumKit::numDrumMelos;
    return count > 0 ? DrumKit::drumMelos[wrapIndex(step, count)] : step;
}

// Milliseconds as an int, within 0..INT_MAX however large the tick or the repeat count.
int clampMs(double ms) {
    // Negative values and NaN give 0.
    if (!(ms > 0))
        return 0;
    return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// A controller value 0..127 from a float that may lie outside that range or be no number.
int controllerValue(float value) {
    if (!(value > 0))
        return 0;
    return value >= 127 ? 127 : static_cast<int>(value);
}

// The serial control code of a controller group; -1 for a group without one.
int serialControlCode(int group) {
    // Controller groups 1, 2, 4 and 8 map to serial codes 2, 1, 0 and 3.
    switch (group) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 4:
        return 0;
    case 8:
        return 3;
    default:
        return -1;
    }
}

// The position after at in playing order, round the loop; notes is not empty.
std::list<Note*>::iterator nextPosition(std::list<Note*>& notes, std::list<Note*>::iterator at,
                                        bool reverse) {
    // Going backward from the first note wraps to the last.
    if (reverse)
        return at == notes.begin() ? std::prev(notes.end()) : std::prev(at);
    ++at;
    return at == notes.end() ? notes.begin() : at;
}
} // namespace

// Returns true only when a note starts. A counter of −1 marks an unstarted note, which starts with
// counter = dur. Each later call counts down, and the call that finds 0 stops the note and starts
// the next one. So a note of 2 ticks takes its start call, two quiet calls, and then hands over. A
// note whose synlev is set waits at 0 until synchLevel matches it.
bool Melody::advance(int synchLevel) {
    if (paused && !Conditions::isActive(id))
        return false;
    // current must not be end here; playNext checks this before calling.
    Note* n = *current;
    if (n->counter == -1) {
        n->counter = n->dur;
        return true;
    }
    if (n->counter == 0 && n->synlev != 0 && n->synlev != synchLevel)
        return false;
    if (n->counter-- > 0)
        return false;
    stop(n);
    current = nextPosition(notes, current, reverse);
    (*current)->counter = (*current)->dur;
    return true;
}

bool Melody::playNext(int defaultChannel, float envelopeValue, int tickMs, int synchLevel) {
    if (notes.empty() || current == notes.end() || !advance(synchLevel))
        return false;
    Note* n = *current;
    // instrument holds the port in its high byte, so drum mode keeps the port and forces the
    // channel to 10.
    int channel = instrument < 0 ? defaultChannel : instrument;
    if (drumMode)
        channel = (channel & 0xFF00) | 10;
    // A rest still takes its turn in the loop but sends nothing.
    if (n->note < 0)
        return true;

    // next is never null here, since notes is not empty and current is not end.
    Note* next = getNextNote();
    int g;
    if (drumMode)
        g = drumNote(n->note);
    else if (next->note < 0)
        g = n->note - n->note % Scale::getNumNotes(); // before a rest: the octave's base
    else
        g = harmonize(n->note);
    n->played = g;

    float e = std::min(envelopeValue, 1.0f);
    float f = e * dynamicFactor(n);
    // Velocity is the note's velocity scaled by the envelope and by its distance from the centre,
    // then shifted by veloOffset. maxVelocity forces 127.
    float w = maxVelocity ? 127.0f : std::min(127.0f, std::max(0.0f, f * n->velo + veloOffset));

    // Bit 2 sends the point's horizontal position, bit 4 the envelope, bit 1 the velocity, and bit
    // 16 suppresses notes.
    if (ccFlags & 2)
        sendControl(channel, 2, controllerValue(n->pt.x / width * 127));
    if (ccFlags & 4)
        sendControl(channel, 4, controllerValue(e * 127));
    if (ccFlags & 1)
        sendControl(channel, 1, controllerValue(w));
    // Controllers alone; or drum mode without a note map, which has no note to play.
    if ((ccFlags & 16) || (drumMode && DrumKit::numDrumMelos <= 0))
        return true;

    // Wide: a note may last as long as maxNoteDuration allows, which an int holds only once.
    long long ticks = n->dur;
    // The next note's raw step is compared with g, the pitch after harmonizing.
    if (next->note == g && legato > 1.0f)
        ticks *= 2; // a repeated pitch is tied over
    // For example, a 4-tick note at 100 ms per tick with legato 0.8 lasts 320 ms.
    int duration = clampMs(float(ticks * tickMs) * legato);
    ofVec3f position(n->pt.x / width, n->pt.y / height, 0);

    // Chords apply only to a 12-note scale. The chord table is chosen by the root's place in its
    // octave. The offsets from chordToArray are added to the octave base.
    if (chordMode != 0 && Scale::getNumNotes() == 12) {
        int root = wrapIndex(g, 12);
        int base = g - root;
        int offsets[12];
        int count = chordToArray(Chord::chords[root], offsets, root, chordMode);
        bool tuned = Scale::m_NumNotes != 0;
        for (int i = 0; i < count; ++i) {
            int tone = base + offsets[i];
            int pitch;
            float bend = 0;
            if (drumMode)
                pitch = drumNote(tone);
            else
                Scale::midiNoteToScaled(tone, pitch, bend);
            // Tone i starts 4 × i ticks after the first, so at 50 ms per tick the tones start at
            // 0, 200 and 400 ms. While Scale::m_NumNotes is nonzero, every tone but the last lasts
            // only 4 ticks.
            int length = tuned && i < count - 1 ? clampMs(4.0 * tickMs) : duration;
            new NotePlayer(getSenderSet(), id, channel, clampMs(4.0 * i * tickMs), length, pitch,
                           static_cast<int>(w), bend, position);
        }
        return true;
    }

    // Plays echo + 1 copies. For example, echo 2, delay 2000, velocity step −6, pitch step 0 and
    // velocity 100 give notes at 0 ms with 100, 2000 ms with 94 and 4000 ms with 88.
    for (int i = 0; i <= echo; ++i) {
        int pitch;
        float bend = 0;
        if (drumMode)
            pitch = drumNote(g);
        else
            Scale::midiNoteToScaled(g, pitch, bend);
        new NotePlayer(getSenderSet(), id, channel, clampMs(double(i) * echoDelay), duration, pitch,
                       static_cast<int>(w), bend, position);
        // Stepped wide: a step at either end of the int range ends the echo, never wraps.
        int64_t nextTone = static_cast<int64_t>(g) + echoPitch;
        if (nextTone < 0 || nextTone > 127)
            break;
        g = static_cast<int>(nextTone);
        w += echoVelocity;
        if (w < 0)
            break;
        w = std::min(w, 127.0f);
    }
    return true;
}

// The farthest points keep full strength and the nearest lose dynamic. With maxDist 100, minDist
// 60 and dynamic 0.4, a note 60 away gets 1 − 40 × 0.4 / 40 = 0.6.
float Melody::dynamicFactor(const Note* n) const {
    if (maxDist == minDist)
        return 1;
    return 1 - (maxDist - n->distance(center)) * dynamic / (maxDist - minDist);
}

Note* Melody::getNextNote() {
    if (notes.empty() || current == notes.end())
        return nullptr;
    return *nextPosition(notes, current, reverse);
}

// A null note means the current one. Setting its counter to 0 makes advance's next call end it.
void Melody::stop(Note* note) {
    if (!note && current != notes.end())
        note = *current;
    if (note)
        note->counter = 0;
}

// Sends to MIDI when dest includes it, and to serial only for groups that have a serial code. OSC
// gets nothing here.
void Melody::sendControl(int channel, int group, int value) {
    value = std::clamp(value, 0, 127);
    if (midiOut && (dest == DEST_MIDI || dest == DEST_MIDI_OSC))
        midiOut->sendControls(channel, group, value);
    int code = serialControlCode(group);
    if (serial && dest == DEST_SERIAL && code >= 0)
        serial->sendControl(code, value);
}

int Melody::getPlayingState() {
    // Same rule as advance: a paused melody still plays while its condition is active.
    bool playing = !paused || Conditions::isActive(id);
    return (playing ? 1 : 0) | (isDrumming() ? 2 : 0) | (marked ? 4 : 0);
}

// −1 is always accepted. Otherwise the channel in the low byte must be at most 16, except for
// audio, which takes any non-negative value. So 0x0205 passes and 0x0020 passes only for audio.
bool Melody::takesChannel(int c) const {
    return c == -1 || (c >= 0 && (dest == DEST_AUDIO || (c & 0xFF) <= 16));
}

bool Melody::isDrumming() {
    return drumState && drumState->hits != 0;
}

bool Melody::control(int key) {
    // Every key is offered to the history first, including keys that change nothing below.
    storeKey(key);
    if (key >= '0' && key <= '9') {
        setChannel(key - '0', false);
        return true;
    }
    if (key >= 'A' && key <= 'G') {
        // 'A' to 'G' select channels 10 to 16, and only 'A', channel 10, turns on drum mode.
        setChannel(10 + key - 'A', key == 'A');
        return true;
    }
    switch (key) {
    case '(':
        // legato moves in steps of 0.1 between about 0.1 and 1.6.
        if (legato > 0.1)
            legato = static_cast<float>(legato - 0.1);
        return true;
    case ')':
        if (legato < 1.5)
            legato = static_cast<float>(legato + 0.1);
        return true;
    case ':':
        toggleModWheel();
        return true;
    case ';':
        togglePortamento();
        return true;
    case 'v':
        toggleEffect();
        return true;
    case 'H':
        if (echo > 0)
            echo--;
        return true;
    case 'J':
        echo++;
        return true;
    case 'V':
        toggleCCflag(1);
        return true;
    case 'N':
        toggleCCflag(2);
        return true;
    case 'L':
        toggleCCflag(4);
        return true;
    case 'K':
        toggleCCflag(8);
        return true;
    case 'u':
        toggleCCflag(16);
        return true;
    case 'T':
        stop(nullptr);
        // Cycles dest through the named values and wraps from DEST_AUDIO to 0; a dest outside that
        // range stays as it is.
        if (dest >= DEST_MIDI && dest <= DEST_AUDIO)
            dest = (dest + 1) % (DEST_AUDIO + 1);
        return true;
    case 'a':
        if (!paused)
            stop(nullptr);
        // Cycles chordMode through 0..3; a playing note is stopped first.
        chordMode = chordMode >= 3 ? 0 : chordMode + 1;
        return true;
    case 'b':
        reverse = !reverse;
        return true;
    case 'f':
        maxVelocity = !maxVelocity;
        return true;
    case 'i':
        moveBy(-20);
        return true;
    case 'j':
        moveBy(20);
        return true;
    case 'p':
        togglePause();
        return true;
    case OF_KEY_F11:
        // dynamic moves in steps of 0.05, clamped at 0 and 1.
        dynamic = dynamic >= 0.05 ? static_cast<float>(dynamic - 0.05) : 0.0f;
        return true;
    case OF_KEY_F12:
        dynamic = dynamic <= 0.95 ? static_cast<float>(dynamic + 0.05) : 1.0f;
        return true;
    default:
        // Escaped: a key from a peer or a command file may be any byte, a terminal's control
        // characters among them.
        ofConsoleOut() << peerText(std::string(1, static_cast<char>(key & 0xff))) << std::endl;
        return false;
    }
}

void Melody::setChannel(int channel, bool drums) {
    // The selected output port goes in the high byte and the channel in the low byte, so port 1
    // with channel 3 gives 259.
    instrument = MidiOut::selected * 256 + channel;
    drumMode = drums;
}

void Melody::toggleModWheel() {
    modWheel = !modWheel;
    int value = modWheel ? 127 : 0;
    // Controller 1 is the MIDI modulation wheel.
    if (midiOut)
        midiOut->sendControlChange(instrument, 1, value);
    ofConsoleOut() << "Mod wheel " << value << std::endl;
}

void Melody::togglePortamento() {
    portamento = !portamento;
    int value = portamento ? 127 : 0;
    if (midiOut) {
        midiOut->sendControlChange(instrument, 5, value);
        // Controllers 5 and 65 are MIDI portamento time and portamento on/off; both get the same
        // value.
        midiOut->sendControlChange(instrument, 65, value);
    }
    ofConsoleOut() << "Portamento " << value << std::endl;
}

void Melody::toggleEffect() {
    effect = !effect;
    int value = effect ? 127 : 0;
    int control = MidiInstruments::m_Effect;
    if (midiOut)
        midiOut->sendControlChange(instrument, control, value);
    ofConsoleOut() << "ch=" << std::hex << instrument << std::dec << " effect " << control
                   << " val=" << value << std::endl;
}

void Melody::moveBy(float dy) {
    ofVec3f moved = center + ofVec3f(0, dy, 0);
    // A vertical shift only; moveTo recomputes the pitches.
    moveTo(moved);
}

void Melody::togglePause() {
    paused = !paused;
    if (paused) {
        // Pausing silences the current note before OSC hears that the track is off.
        stop(nullptr);
        stopTrackOsc();
        return;
    }
    startTrackOsc();
    // A melody never generated has no picture width to place it in.
    int position = width > 0 ? static_cast<int>(center.x / width * 127) : 0;
    // On resume, controller group 8 gets the centre's horizontal position as 0..127.
    sendControl(instrument, 8, position);
}

void Melody::storeKey(int key) {
    if (!historyOn || key < 0 || key > 255)
        return;
    char c = static_cast<char>(key);
    if (storedKeys.find(c) == std::string::npos)
        return;
    history += c;
    // In single-pause mode the rest goes before the current note, so the index is recorded, as in
    // "z[3]".
    if (c == 'z' && !multiPause)
        history += "[" + std::to_string(getCurrentIdx()) + "]";
}

int Melody::getCurrentIdx() {
    int index = 0;
    for (auto it = notes.begin(); it != notes.end(); ++it, ++index)
        if (it == current)
            return index;
    // When current is end, this returns the number of notes.
    return index;
}

void Melody::setCurrentIdx(int index) {
    if (notes.empty())
        return;
    int last = static_cast<int>(notes.size()) - 1;
    // Out-of-range indexes clamp: −3 gives 0, and 99 with 10 notes gives 9.
    current = std::next(notes.begin(), std::max(0, std::min(index, last)));
}

// Folds each group of three consecutive notes into the first, which takes their summed length.
// Leftover notes at the end stay: 7 notes keep the 1st, 4th and 7th, and 8 notes also keep the
// 8th.
void Melody::merge() {
    for (auto first = notes.begin(); first != notes.end(); ++first) {
        auto second = std::next(first);
        if (second == notes.end())
            break;
        auto third = std::next(second);
        if (third == notes.end())
            break;
        // Summed wide: split notes may each last near an int's end, and the cap below holds
        // the sum in one.
        int64_t sum = static_cast<int64_t>((*first)->dur) + (*second)->dur + (*third)->dur;
        (*first)->dur = static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()));
        if (current == second || current == third)
            current = first;
        delete *second;
        delete *third;
        notes.erase(second, std::next(third));
    }
    limitDurations();
    countDurations();
    shapeEdited();
}

// Removes the 2nd, 4th and every later even-numbered note, so 5 notes keep the 1st, 3rd and 5th.
// odd flips on every pass, including passes that erase.
void Melody::reduce() {
    bool odd = false;
    for (auto it = notes.begin(); it != notes.end(); odd = !odd) {
        if (!odd) {
            ++it;
            continue;
        }
        if (it == current)
            current = std::prev(it);
        delete *it;
        it = notes.erase(it);
    }
    countDurations();
    shapeEdited();
}

bool Melody::mayGrowBy(size_t added, char key) {
    // Compares sizes before subtracting, so the unsigned difference never wraps.
    if (notes.size() <= maxNotes && added <= maxNotes - notes.size()) {
        growthRefused = false;
        return true;
    }
    // One line for a run of refused keys, however long: a stored history may hold thousands.
    if (!growthRefused)
        ofConsoleOut() << "ignored " << key << ": melody " << id << " would grow past " << maxNotes
                       << " notes" << std::endl;
    // Stays set until some growth is allowed, which re-arms the message.
    growthRefused = true;
    return false;
}

bool Melody::split() {
    // Each note gets at most as many new notes as the longest splitter has intervals; which
    // splitter a note gets is drawn as it is split.
    size_t most = 0;
    for (const NoteSplitter* s : Analyzer::splitters)
        most = std::max(most, s->intervals.size());
    if (!mayGrowBy(notes.size() * most, 's'))
        return false;
    // New notes go before it, and ++it then moves past the original, so inserted notes are not
    // split again in this pass.
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        Note* n = *it;
        if (n->note < 0)
            continue;
        NoteSplitter* splitter = Analyzer::getNoteSplit();
        if (!splitter)
            continue;
        int k = static_cast<int>(splitter->intervals.size());
        if (k == 0 || n->dur < k)
            continue;
        // One interval doubles the note; a note too long for that keeps its length, as one
        // too short to split does.
        int64_t doubled = 2 * static_cast<int64_t>(n->dur / k);
        if (doubled > std::numeric_limits<int>::max())
            continue;
        // The original's length becomes 2 × (dur / k), and each inserted note lasts that new
        // length / k. For example, 9 ticks with 3 intervals gives the original 6 ticks and three
        // new notes of 2 ticks each.
        n->dur = static_cast<int>(doubled);
        for (int interval : splitter->intervals) {
            int step = limitStep(static_cast<double>(n->note) + interval);
            notes.insert(it, new Note(n->pt, step, n->velo, 0, n->dur / k));
        }
    }
    countDurations();
    shapeEdited();
    return true;
}

// Deletes rests as it finds them, so that remove_if can drop their pointers from the list.
bool pauseNote(Note* note) {
    if (note->note >= 0)
        return false;
    delete note;
    return true;
}

void Melody::removePauses() {
    bool onlyRests =
        std::none_of(notes.begin(), notes.end(), [](const Note* n) { return n->note >= 0; });
    // A melody of only rests is left as it is, so this never empties the list.
    if (onlyRests)
        return;
    notes.remove_if(pauseNote);
    current = notes.begin();
    countDurations();
    shapeEdited();
}

namespace {
// A rest where note stands, as loud as note.
Note* restAt(const Note* note, int dur) {
    Note* rest = new Note(note->pt, -1, note->velo, 0, dur);
    rest->played = -1;
    return rest;
}
} // namespace

bool Melody::addPauses() {
    if (notes.empty())
        return false;
    // Multi mode with more than five notes adds one rest per six notes. The other cases add a
    // single rest.
    size_t rests = multiPause && notes.size() > 5 ? notes.size() / 6 : 1;
    if (!mayGrowBy(rests, 'z'))
        return false;
    if (!multiPause) {
        // This reads *current, so it needs current to point at a note.
        notes.insert(current, restAt(*current, pauseDuration));
    } else if (notes.size() > 5) {
        auto it = notes.begin();
        while (true) {
            for (int step = 0; step < 5 && it != notes.end(); ++step)
                ++it;
            if (it == notes.end())
                break;
            // Rests go before the 6th, 12th, 18th… notes, each as long as the note that follows
            // it. 12 notes therefore get 2 rests.
            notes.insert(it, restAt(*it, (*it)->dur));
            if (++it == notes.end())
                break;
        }
    } else {
        // With five notes or fewer, one rest as long as the first note closes the loop.
        notes.push_back(restAt(notes.front(), notes.front()->dur));
    }
    countDurations();
    shapeEdited();
    return true;
}

void Melody::addPauses(int64_t total) {
    int64_t gap = total - totalDur;
    if (gap <= 0 || notes.empty())
        return;
    // The longest note, the first of equals; the first note when none lasts above 0.
    auto longest = notes.begin();
    int longestDur = 0;
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        if ((*it)->dur > longestDur) {
            longest = it;
            longestDur = (*it)->dur;
        }
    }
    // Longer than any note can last only before the rests are capped below.
    int64_t restDur = std::min<int64_t>(gap % (totalDur + 3), std::numeric_limits<int>::max());
    notes.insert(std::next(longest), restAt(*longest, static_cast<int>(restDur)));
    limitDurations();
    countDurations();
    shapeEdited();
}

// Shifts the notes but not points, so a later generate rebuilds from the old outline, starting at
// origin.
void Melody::moveTo(ofVec3f& newCenter) {
    float dx = newCenter.x - center.x;
    float dy = newCenter.y - center.y;
    for (Note* n : notes) {
        n->pt.x += dx;
        n->pt.y += dy;
        // Within the pitch range, so that a shape moved off the picture keeps sounding.
        if (n->note >= 0)
            n->note = stepOfHeight(n->pt.y, height);
    }
    center = newCenter;
    highlight = 5;
    shapeEdited();
}

void Melody::goTo(float x, float y) {
    if (notes.empty())
        return;
    auto nearest = notes.begin();
    float best = -1;
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        float dx = (*it)->pt.x - x;
        float dy = (*it)->pt.y - y;
        float d = dx * dx + dy * dy;
        // Squared distances suffice for comparison; the first of equally near notes wins.
        if (best < 0 || d < best) {
            best = d;
            nearest = it;
        }
    }
    // Only a sounding note is stopped; the new note's counter is left as it is.
    if (current != notes.end() && (*current)->counter > 0)
        stop(*current);
    current = nearest;
}

void Melody::setDest(std::string name) {
    // An unknown name leaves dest unchanged.
    for (int d = DEST_MIDI; d <= DEST_AUDIO; ++d)
        if (name == getDestName(d))
            dest = d;
}

void Melody::setChord(std::string name) {
    // An unknown name leaves chordMode unchanged.
    for (int mode = 0; mode <= 3; ++mode)
        if (name == getChordName(mode))
            chordMode = mode;
}

void Melody::toggleCCflag(int bits) {
    // With several bits, any of them being set clears them all; otherwise all are set.
    if (ccFlags & bits)
        ccFlags &= ~bits;
    else
        ccFlags |= bits;
}

void Melody::setDynamic(float value) {
    dynamic = value;
}

namespace {
// The part of extent that value is, 0 for a melody never placed in a picture.
float fraction(float value, int extent) {
    return extent > 0 ? value / extent : 0.0f;
}
} // namespace

// Reports the track with its centre as fractions of the picture.
void Melody::startTrackOsc() {
    if (!osc)
        return;
    ofxOscMessage message;
    message.setAddress("/te/track/on");
    message.addIntArg(id);
    message.addFloatArg(fraction(center.x, width));
    message.addFloatArg(fraction(center.y, height));
    osc->sendMessage(message);
}

void Melody::stopTrackOsc() {
    if (!osc)
        return;
    ofxOscMessage message;
    message.setAddress("/te/track/off");
    message.addIntArg(id);
    osc->sendMessage(message);
}

// Only a pure OSC dest takes the OSC path, which sends the centre in pixels; MIDI+OSC falls
// through to a NotePlayer.
void Melody::sendDrum(int port, int note, float level, float offset, float duration) {
    if (osc && dest == DEST_OSC) {
        ofxOscMessage message;
        message.setAddress("/te/drum");
        message.addFloatArg(center.x);
        message.addFloatArg(center.y);
        message.addFloatArg(level);
        message.addIntArg(id);
        message.addIntArg(note);
        message.addIntArg(0);
        osc->sendMessage(message);
        return;
    }
    // Without an instrument, the drum goes to channel 10 of the given port.
    int channel = instrument < 0 ? port * 256 + 10 : instrument;
    int velocity = static_cast<int>(level * 0.8);
    // Outside a drum channel, the drum note is replaced by the pitch of the centre's height,
    // harmonized.
    if ((channel & 15) != 10) {
        // Kept within the pitch range, also for a centre moved off the picture.
        float below = height > 0 ? stepRange() * center.y / height : 0.0f;
        note = harmonize(limitStep(Analyzer::highest - below));
    }
    ofVec3f position(fraction(center.x, width), fraction(center.y, height), 0);
    new NotePlayer(getSenderSet(), id, channel, clampMs(offset), clampMs(duration), note, velocity,
                   0, position);
}

void Melody::midiThrough(int channel, MidiStatus status, int data1, int data2) {
    // A note-on with velocity 0 counts as a note-off, as in MIDI.
    if (status == MIDI_NOTE_ON && data2 == 0)
        status = MIDI_NOTE_OFF;
    ThroughRoute route = throughRoute(channel);
    switch (status) {
    case MIDI_NOTE_ON:
        ThroughNotes::sendOn(route, data1, throughVelocity(data2));
        break;
    case MIDI_NOTE_OFF:
        ThroughNotes::sendOff(route, data1, data2);
        break;
    case MIDI_CONTROL_CHANGE:
        if (route.midiOut)
            route.midiOut->sendControlChange(channel, data1, data2);
        break;
    default:
        break;
    }
}

ThroughRoute Melody::throughRoute(int channel) const {
    ThroughRoute route;
    // Channel 0 always reaches OSC; MIDI gets only channels above 0, and only when dest includes
    // MIDI.
    if (channel == 0 || dest == DEST_OSC || dest == DEST_MIDI_OSC)
        route.osc = osc;
    if (channel > 0 && (dest == DEST_MIDI || dest == DEST_MIDI_OSC))
        route.midiOut = midiOut;
    route.id = id;
    route.channel = channel;
    route.at = ofVec3f(center.x, center.y, 0);
    return route;
}

int Melody::throughVelocity(int velocity) const {
    // Summed wide: a volume near the int limits (a melodies file may hold any) must clamp, not
    // wrap round.
    return static_cast<int>(
        std::clamp<long long>(static_cast<long long>(velocity) + veloOffset, 0, 127));
}

void Melody::sendADSR(int type, int value) {
    if (osc) {
        ofxOscMessage message;
        message.setAddress("/te/adsr");
        message.addIntArg(id);
        message.addIntArg(type);
        message.addIntArg(value);
        osc->sendMessage(message);
    }
    // The controller group and the full-scale value of types 1 to 4.
    static const struct {
        int group, range;
    } groups[] = {{4, 1000}, {2, 1000}, {1, 100}, {8, 1000}};
    if (type < 1 || type > 4)
        return;
    int group = groups[type - 1].group, range = groups[type - 1].range;
    // Wide enough for any int; a value beyond its range ends at 127.
    long long scaled = static_cast<long long>(value) * 127 / range;
    sendControl(instrument, group, static_cast<int>(std::clamp(scaled, 0LL, 127LL)));
}

// All six values go to OSC only; no controllers are sent.
void Melody::sendADSR(int a, int b, int c, int d, int e, int f) {
    if (!osc)
        return;
    ofxOscMessage message;
    message.setAddress("/te/adsr/all");
    message.addIntArg(id);
    for (int value : {a, b, c, d, e, f})
        message.addIntArg(value);
    osc->sendMessage(message);
}

std::string Melody::writeMidi(MidiFile& file) {
    std::string name =
        "melody_" + std::to_string(id) + "-" + ofGetTimestampString("%Y%m%d-%H%M%S") + ".mid";
    int midiChannel = instrument & 0xFF;
    // A program change is written only for a set instrument on MIDI channels 1 to 16.
    if (instrument > 0 && midiChannel >= 1 && midiChannel <= 16)
        file.progChange(MidiInstruments::getProgram(instrument));
    int steps = Scale::getNumNotes();
    bool tuned = Scale::m_NumNotes != 0;
    // Without an instrument, controller names come from channel 0.
    int controlChannel = std::max(instrument, 0);
    for (auto at = notes.begin(); at != notes.end(); ++at) {
        Note* n = *at;
        int s = n->note;
        int p = s;
        if (s >= 0) {
            auto after = std::next(at);
            Note* next = after == notes.end() ? notes.front() : *after;
            // Same rule as playNext, but the last note's next is the first. harmonize draws at
            // random, so the file may differ from what played.
            p = next->note < 0 ? s - s % steps : harmonize(s);
        }
        float v = std::min(127.0f, std::max(0.0f, dynamicFactor(n) * n->velo + veloOffset));
        // Each controller that midiOut lists for an enabled group gets the note's horizontal
        // position.
        for (int group : {2, 4, 1}) {
            if (!(ccFlags & group) || !midiOut)
                continue;
            for (int controller : midiOut->getControls(controlChannel, group))
                file.controlChange(controller, controllerValue(n->pt.x / width * 127));
        }
        if (s < 0) {
            // A rest is written as a silent pitch 0, velocity 0, for its length.
            file.noteOn(0, 0, 0);
            file.noteOff(n->dur, 0);
            continue;
        }
        int pitch;
        float bend = 0;
        if (drumMode) {
            pitch = drumNote(p);
        } else {
            Scale::midiNoteToScaled(p, pitch, bend);
            ofConsoleOut() << bend << std::endl;
        }
        if (tuned)
            file.pitchBend(static_cast<int>(8192 + 2048 * bend));
        file.noteOn(0, pitch, static_cast<int>(v));
        file.noteOff(n->dur, pitch);
    }
    return name;
}

namespace {
// Indexed by the dest value and by chordMode.
const char* const destNames[] = {"MIDI", "OSC", "MIDI+OSC", "SERIAL", "AUDIO"};
const char* const destShortNames[] = {"M", "O", "M+O", "S", "A"};
const char* const chordNames[] = {"None", "Up", "Down", "Random"};

template <size_t N>
const char* nameOf(const char* const (&names)[N], int value, const char* other) {
    // Out-of-range values give other.
    return value >= 0 && value < static_cast<int>(N) ? names[value] : other;
}
} // namespace

bool Melody::stepHighlight() {
    // Counts down once per call and reports whether the melody is still highlighted; generate sets
    // 10 and moveTo sets 5.
    if (highlight > 0)
        --highlight;
    return highlight > 0;
}

std::string Melody::info(float seconds) {
    char buffer[5120];
    // However long the history, the status ends here and a pattern name still finds room.
    const size_t statusLength = 5019;
    char flags[6];
    ccFlagsInfo(flags);
    std::string instrumentText = instrInfo();
    std::string drumText = drumInfo();
    std::snprintf(
        buffer, statusLength + 1,
        "%i n=%i %.1fs v=%i %s %s %s %s q=%i ch=%i %.1f [%s] (%s) (%s) (%s) E%i D%.2f =%s", id,
        static_cast<int>(notes.size()), seconds, veloOffset,
        (getPlayingState() & 1) ? "playing" : "paused", maxVelocity ? "max" : "",
        getChordName().c_str(), reverse ? "Back" : "Forth", quality, instrument, legato, flags,
        instrumentText.c_str(), nameOf(destShortNames, dest, "???"), drumText.c_str(), echo,
        dynamic, history.c_str());
    if (pattern) {
        size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, sizeof buffer - used, " %s", pattern->name);
    }
    return buffer;
}

std::string Melody::instrInfo() {
    if (instrument < 0)
        return "undefined";
    if (dest == DEST_OSC)
        return "OSC " + std::to_string(instrument);
    if (dest == DEST_SERIAL)
        return "SER";
    if (dest == DEST_AUDIO)
        return "AUDIO";
    int low = instrument & 0xff;
    // Folds the low byte into channels 1..16, so 17 shows as 1; 0 stays 0.
    int channel = low == 0 ? 0 : ((low - 1) & 15) + 1;
    std::string name = MidiInstruments::getName(instrument >> 8, channel, drumMode);
    return name.empty() ? "undefined" : name;
}

std::string Melody::drumInfo() {
    char buffer[256];
    if (!drumState) {
        buffer[0] = '\0';
    } else if (dest == DEST_OSC || dest == DEST_MIDI_OSC) {
        std::snprintf(buffer, sizeof buffer, "OSC %i[%i]", drumState->typeIndex, drumState->hits);
    } else {
        // With no instrument or a channel whose low four bits are 10, the drum kit's name is
        // shown; otherwise the instrument's name.
        bool drumChannel = instrument < 0 || (instrument & 15) == 10;
        std::string name =
            drumChannel
                ? MidiInstruments::getName(0, DrumKit::getDrumType(drumState->typeIndex), true)
                : instrInfo();
        std::snprintf(buffer, sizeof buffer, "%s[%i]", name.c_str(), drumState->hits);
    }
    return buffer;
}

std::string Melody::getDestName(int d) {
    return nameOf(destNames, d, "");
}

std::string Melody::getDestName() {
    return getDestName(dest);
}

std::string Melody::getChordName(int mode) {
    return nameOf(chordNames, mode, "");
}

std::string Melody::getChordName() {
    return getChordName(chordMode);
}

// out needs room for at most five letters and the terminator; the letters come in the order L, N,
// K, V, U.
void Melody::ccFlagsInfo(char* out) {
    static const struct {
        int bit;
        char letter;
    } letters[] = {{4, 'L'}, {2, 'N'}, {8, 'K'}, {1, 'V'}, {16, 'U'}};
    for (const auto& l : letters)
        if (ccFlags & l.bit)
            *out++ = l.letter;
    *out = '\0';
}

std::string Melody::getCCLabel(int group) {
    return midiOut ? midiOut->getControlName(instrument, group) : "";
}
