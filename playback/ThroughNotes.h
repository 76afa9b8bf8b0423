#pragma once

#include "engine/ThroughRoute.h"
#include "platform/DropReport.h"
#include "platform/Mutex.h"

#include <cstddef>
#include <deque>
#include <string>

// The notes played through from MIDI input that have not ended. Each note-on is recorded as it
// is sent, under the channel and pitch it came in on, with where it went. A note-off of that
// channel and pitch goes where the oldest of them went, whatever melody is selected by then,
// and the exit hook ends every one still held (endAll), as the input will not.
//
// Threads: play and end run on the MIDI input thread and on the main thread (peers, the
// command file, the command queue), always under appLock, which keeps each note-on sent before
// its note-off. endAll runs in the exit hook, on whichever thread runs it. `mutex` guards the
// record, whether it has ended and the drop count; it is a leaf, and nothing is sent while it is
// held (a send takes a MIDI port's mutex). A note-on sent while endAll runs elsewhere is ended
// again by its own thread once sent, so that its note-off cannot come first.
class ThroughNotes {
public:
    // Notes held at once beyond which a note-on is not played through (a sender that never ends
    // its notes): counted and said on one console line a second at most.
    static constexpr size_t capacity = 4096;

    // Sends the note-on along route and records it under the channel (1..16) and pitch it came
    // in on. Nothing is sent once endAll has run.
    void play(int channel, int pitch, int velocity, const ThroughRoute& route);
    // When a note-on of that channel and pitch is recorded: sends the note-off where the oldest
    // of them went, forgets it, and returns true with route set to where it went. False, with
    // nothing sent, when none is recorded.
    bool end(int channel, int pitch, int velocity, ThroughRoute& route);
    // Sends the note-off of every recorded note where it went and forgets them all; from then
    // on no note is played through.
    void endAll();

    // The note-on and note-off of one through note, OSC first, then MIDI.
    static void sendOn(const ThroughRoute& route, int pitch, int velocity);
    static void sendOff(const ThroughRoute& route, int pitch, int velocity);

private:
    struct Held {
        int channel;
        int pitch;
        ThroughRoute route;
    };

    Mutex mutex;
    std::deque<Held> held GUARDED_BY(mutex);
    bool ended GUARDED_BY(mutex) = false;
    DropReport drops GUARDED_BY(mutex){"through notes held beyond " + std::to_string(capacity) +
                                       ", note-ons not played: "};
};
