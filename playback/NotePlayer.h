#pragma once

#include "engine/SenderSet.h"
#include "platform/ofVec3f.h"

#include <cstdint>

// One scheduled note. Made on the heap by a note producer, it hands itself over to the
// scheduler `master` as the last step of its constructor; the scheduler owns it from then on:
// it starts the note when the delay has passed, stops it when the duration has passed, and
// deletes it. The creator keeps no pointer to it. The outputs in `senders` are not owned.
//
// Threads: made on a producer thread; tick and stop run under the scheduler lock, on the
// scheduler thread (or in NoteMaster::stopAll).
class NotePlayer {
public:
    NotePlayer(SenderSet senders, int id, int channel, int delay, int duration, int note,
               int velocity, float bend, ofVec3f pos);
    virtual ~NotePlayer() = default;
    NotePlayer(const NotePlayer&) = delete;
    NotePlayer& operator=(const NotePlayer&) = delete;

    // now: microseconds since program start. Starts or stops the note once its time has come,
    // never before. Returns the microseconds until its next event, or -1 once the note-off has
    // been sent.
    int64_t tick(int64_t now);
    // When the next event (start, or note-off once started) is due, in microseconds.
    int64_t nextEventTime() const { return startTime + 1000 * int64_t(waiting ? delay : duration); }
    // Sends the note-off to every output.
    void stop();

    // "/te/note/on" with id, channel, x, y, note, velocity and duration (ms) to every OSC target.
    static void sendNoteOsc(OscSender* osc, int id, int channel, ofVec3f& pos, int note,
                            float velocity, float duration);
    // "/te/note/off" with id and channel to every OSC target.
    static void stopNoteOsc(OscSender* osc, int id, int channel);

    SenderSet senders;
    ofVec3f pos;  // x, y: fractions 0..1 of the picture width and height
    int id;       // melody id
    int channel;  // channel number: MIDI port * 256 + MIDI channel
    int delay;    // ms from creation to the start
    int duration; // ms from the start to the note-off
    int note;
    int velocity;
    float bend; // semitones above note, 0 <= bend < 1, from the tuning
    // Microseconds since program start: the creation, then the pass that started the note.
    int64_t startTime;
    bool waiting = true;

private:
    void start();
};
