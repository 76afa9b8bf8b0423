/*
 * Implements one scheduled note's life and defines the MIDI router's static port table. The
 * constructor records the creation time and hands the note to the scheduler, which calls tick on
 * its passes. The first event tick finds due starts the note and moves startTime to that pass, so
 * the duration counts from the real start; the second sends the offs and returns -1. start sends
 * to each output present in senders (OSC, serial, audio, MIDI), and stop sends the matching offs
 * to all but the audio output.
 */
#include "NotePlayer.h"

#include "AudioSampler.h"
#include "MidiOut.h"
#include "NoteMaster.h"
#include "OscSender.h"
#include "SerialSender.h"
#include "engine/Panning.h"
#include "engine/Scale.h"
#include "platform/ofClock.h"
#include "platform/ofMath.h"

#include <algorithm>

// The router's port table, built empty before any note can reach it.
MidiOutEx* MidiOut::midis[MidiOut::maxPorts] = {};
int MidiOut::num = 0;
std::atomic<int> MidiOut::selected{0};

NotePlayer::NotePlayer(SenderSet senders, int id, int channel, int delay, int duration, int note,
                       int velocity, float bend, ofVec3f pos)
    : senders(senders), pos(pos), id(id), channel(channel), delay(delay), duration(duration),
      note(note), velocity(velocity), bend(bend),
      startTime(static_cast<int64_t>(ofGetElapsedTimeMicros())) {
    // Must stay the last step: once handed over, the scheduler thread may tick or delete the note
    // at any moment.
    master.play(this);
}

int64_t NotePlayer::tick(int64_t now) {
    if (waiting) {
        int64_t due = nextEventTime();
        if (now < due)
            return due - now;
        start();
        // With waiting now false, nextEventTime gives now plus the duration: a duration of 250 ms
        // puts the note-off 250000 µs after this pass.
        startTime = now;
        // The note-off follows on a later pass, also for a duration of 0 or below.
        return std::max<int64_t>(1000 * int64_t(duration), 0);
    }
    int64_t end = nextEventTime();
    if (now < end)
        return end - now;
    // Returning -1 tells the pass to delete the note; any value of 0 or more keeps it in the list.
    stop();
    return -1;
}

void NotePlayer::start() {
    waiting = false;
    if (senders.osc)
        sendNoteOsc(senders.osc, id, channel, pos, note, static_cast<float>(velocity),
                    static_cast<float>(duration));
    if (senders.serial)
        senders.serial->sendOn(note, velocity, duration);
    if (senders.audio)
        senders.audio->send(channel, note, velocity, duration, pos.x, pos.y);
    if (MidiOut* midi = senders.midiOut) {
        // Sent only while Scale::m_NumNotes is non-zero; bend 0.5 gives 8192 + 1024 = 9216, that
        // is 2048 steps per semitone above the centre 8192.
        if (Scale::m_NumNotes != 0)
            midi->sendPitchBend(channel, static_cast<int>(8192.0f + 2048.0f * bend));
        int pan;
        if (panning.enabled) {
            // The pan of -1..1 becomes 0..1, then 0..127: a pan of 0 gives 0.5, then 63.
            float p = ofMap(panning.getPan(pos.x, pos.y), -1, 1, 0, 1);
            pan = static_cast<int>(ofClamp(p * 127, 0, 127));
            // The velocity is changed in place, so stop later sends the note-off with the lowered
            // velocity too.
            float lowered = static_cast<float>(velocity) + panning.getAttenuation(pos.x, pos.y);
            velocity = static_cast<int>(ofClamp(lowered, 0, 127));
        } else {
            // Without panning, x alone sets the pan: x 0.25 gives 31.
            pan = static_cast<int>(ofClamp(127 * pos.x, 0, 127));
        }
        // Controller 10 is the MIDI pan, sent before the note-on so the note starts where it
        // belongs.
        midi->sendControlChange(channel, 10, pan);
        midi->sendNoteOn(channel, note, velocity);
    }
}

// May run for a note that never started (from stopAll), and sends its offs all the same.
void NotePlayer::stop() {
    if (senders.serial)
        senders.serial->sendOff(note);
    if (senders.midiOut)
        senders.midiOut->sendNoteOff(channel, note, velocity);
    if (senders.osc)
        stopNoteOsc(senders.osc, id, channel);
}

void NotePlayer::sendNoteOsc(OscSender* osc, int id, int channel, ofVec3f& pos, int note,
                             float velocity, float duration) {
    // A null sender sends nothing, so callers may pass senders.osc unchecked.
    if (!osc)
        return;
    ofxOscMessage message;
    message.setAddress("/te/note/on");
    message.addIntArg(id);
    message.addIntArg(channel);
    message.addFloatArg(pos.x);
    message.addFloatArg(pos.y);
    message.addIntArg(note);
    message.addFloatArg(velocity);
    message.addFloatArg(duration);
    osc->sendMessage(message);
}

void NotePlayer::stopNoteOsc(OscSender* osc, int id, int channel) {
    if (!osc)
        return;
    ofxOscMessage message;
    message.setAddress("/te/note/off");
    message.addIntArg(id);
    message.addIntArg(channel);
    osc->sendMessage(message);
}
