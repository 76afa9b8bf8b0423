#include "Melody.h"

#include <algorithm>

int Melody::gtype = 1;
std::string Melody::storedKeys = "ruiasjzvmU0123456789ABCDEFGZLVN";
bool Melody::historyOn = false;
bool Melody::multiPause = true;
int Melody::pauseDuration = 50;
int Melody::echoDelay = 2000;
int Melody::echoVelocity = -6;
int Melody::echoPitch = 0;

Melody::Melody(int id) : id(id), current(notes.end()) {}

Melody::~Melody() {
    for (ofVec3f* p : points)
        delete p;
    clear();
}

Melody* Melody::copy(int newId) {
    Melody* m = new Melody(newId);
    for (ofVec3f* p : points)
        m->points.push_back(new ofVec3f(*p));
    m->rect = rect;
    m->setCenter(center, color);
    if (m->maxDist == 0) {
        delete m;
        return nullptr;
    }
    copied = true;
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

void Melody::setCenter(ofVec3f& c, ofColor col) {
    center = c;
    origin = c;
    maxDist = 0;
    minDist = 1e30f;
    for (ofVec3f* p : points) {
        float d = ofVec3f(p->x, p->y, 0).distance(c);
        maxDist = std::max(maxDist, d);
        minDist = std::min(minDist, d);
    }
    dynamic = maxDist != minDist ? (maxDist - minDist) / maxDist : 1.0f;
    color = col;
}

void Melody::extreme() {
    if (notes.size() <= 3)
        return;
    // Judge every note against its neighbours as they stand before any removal.
    float previous = notes.back()->distance(center);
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
    current = notes.begin();
    totalDur = sumDurations();
}

void Melody::clear() {
    for (Note* n : notes)
        delete n;
    notes.clear();
    current = notes.end();
    totalDur = 0;
}

SenderSet& Melody::getSenderSet() {
    senderSet.midiOut = (dest == DEST_MIDI || dest == DEST_MIDI_OSC) ? midiOut : nullptr;
    senderSet.osc = (dest == DEST_OSC || dest == DEST_MIDI_OSC) ? osc : nullptr;
    senderSet.serial = dest == DEST_SERIAL ? serial : nullptr;
    senderSet.audio = dest == DEST_AUDIO ? audio : nullptr;
    return senderSet;
}

int Melody::sumDurations() const {
    int sum = 0;
    for (const Note* n : notes)
        sum += n->dur;
    return sum;
}
