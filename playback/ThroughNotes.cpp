/*
 * Keeps every through note-on in a deque in arrival order under a leaf mutex, and does each send
 * and console print only after releasing it. play records a note before sending it and end removes
 * a record before sending, so a note-off finds its record even while the note-on is still being
 * sent. endAll swaps the whole record out and sets ended, and from then on play neither records
 * nor sends.
 */
#include "ThroughNotes.h"

#include "MidiOut.h"
#include "NotePlayer.h"
#include "platform/ofConsole.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {
// The duration the OSC note-on of a through note gives: its end is not known in advance.
constexpr float throughDuration = 0.5f;
} // namespace

void ThroughNotes::play(int channel, int pitch, int velocity, const ThroughRoute& route) {
    std::string dropLine;
    bool full;
    {
        MutexLock<Mutex> lock(mutex);
        if (ended)
            return;
        // At capacity the note is neither recorded nor sent; drops.take() gives a line only when
        // one is due, so the print outside the lock is otherwise skipped.
        full = held.size() >= capacity;
        if (full) {
            drops.count();
            dropLine = drops.take();
        } else {
            held.push_back({channel, pitch, route});
        }
    }
    if (full) {
        if (!dropLine.empty())
            ofConsoleOut() << dropLine << std::endl;
        return;
    }
    sendOn(route, pitch, velocity);
    bool endedMeanwhile;
    {
        MutexLock<Mutex> lock(mutex);
        endedMeanwhile = ended;
    }
    // endAll took the record and may have sent its note-off before this note-on.
    if (endedMeanwhile)
        sendOff(route, pitch, 0);
}

bool ThroughNotes::end(int channel, int pitch, int velocity, ThroughRoute& route) {
    {
        MutexLock<Mutex> lock(mutex);
        // Records are pushed at the back in arrival order, so the first match from the front is
        // the oldest note-on of that channel and pitch.
        auto oldest = std::find_if(held.begin(), held.end(), [&](const Held& note) {
            return note.channel == channel && note.pitch == pitch;
        });
        if (oldest == held.end())
            return false;
        route = oldest->route;
        held.erase(oldest);
    }
    sendOff(route, pitch, velocity);
    return true;
}

void ThroughNotes::endAll() {
    std::deque<Held> ending;
    {
        MutexLock<Mutex> lock(mutex);
        ended = true;
        // The swap empties the record under the lock, so a later end finds nothing and each held
        // note gets exactly one note-off from this loop.
        ending.swap(held);
    }
    for (const Held& note : ending)
        sendOff(note.route, note.pitch, 0);
}

void ThroughNotes::sendOn(const ThroughRoute& route, int pitch, int velocity) {
    ofVec3f at = route.at;
    NotePlayer::sendNoteOsc(route.osc, route.id, route.channel, at, pitch,
                            static_cast<float>(velocity), throughDuration);
    if (route.midiOut)
        route.midiOut->sendNoteOn(route.channel, pitch, velocity);
}

void ThroughNotes::sendOff(const ThroughRoute& route, int pitch, int velocity) {
    NotePlayer::stopNoteOsc(route.osc, route.id, route.channel);
    if (route.midiOut)
        route.midiOut->sendNoteOff(route.channel, pitch, velocity);
}
