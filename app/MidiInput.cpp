/*
 * Each incoming MIDI message is checked for range, and a note-on with zero velocity becomes a
 * note-off. While loading the message is queued as a command; otherwise it is recorded. Then,
 * under appLock, a note is played through the current melody, or a control change is offered to
 * the handlers in priority order. Other statuses are only printed. Reporting a changed value and
 * refreshing the GUI happen after the lock is released.
 */
#include "testApp.h"

#include "engine/Conditions.h"
#include "engine/Melody.h"
#include "platform/ofConsole.h"
#include "platform/ofxMidiMessage.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <sstream>

namespace {
enum SynthControl { ampl, attack, decay, susl, release, fm, sense, dynam };

bool inMidiRange(int value) {
    return value >= 0 && value <= 127;
}

void printMessage(std::ostream& out, const char* lead, const ofxMidiMessage& message) {
    out << lead << message.channel << " port=" << message.portNum << " control=" << message.control
        << " value=" << message.value << " status=" << message.status << std::endl;
}
} // namespace

bool testApp::isInRange(const ofxMidiMessage& message) {
    switch (message.status) {
    case MIDI_NOTE_ON:
    case MIDI_NOTE_OFF:
        // Notes need channel 1..16 and pitch and velocity within 0..127. Control changes are
        // checked on their value only, and any other status passes.
        return message.channel >= 1 && message.channel <= 16 && inMidiRange(message.pitch) &&
               inMidiRange(message.velocity);
    case MIDI_CONTROL_CHANGE:
        return inMidiRange(message.value);
    default:
        return true;
    }
}

void testApp::newMidiMessage(ofxMidiMessage& received) {
    if (!isInRange(received)) {
        std::cout << "ignored MIDI ch=" << received.channel << " pitch=" << received.pitch
                  << " velocity=" << received.velocity << " control=" << received.control
                  << " value=" << received.value << " status=" << received.status << std::endl;
        return;
    }
    ofxMidiMessage message = received;
    // From here on, throughNotes, the mirror and the queue see a zero-velocity note-on as a
    // note-off.
    if (message.status == MIDI_NOTE_ON && message.velocity == 0)
        message.status = MIDI_NOTE_OFF;
    // A queued message is neither recorded nor handled now.
    if (queueWhileLoading(message))
        return;
    recorder->midi(message);
    bool note = message.status == MIDI_NOTE_ON || message.status == MIDI_NOTE_OFF;
    if (!note && message.status != MIDI_CONTROL_CHANGE) {
        printMessage(std::cout, "MIDI ch=", message);
        return;
    }
    // Only messages with a port number of zero or more go to the peers' mirror.
    bool local = message.portNum >= 0;
    ControlOutcome outcome;
    {
        AppLockGuard guard(&appLock);
        Melody* melody = controller.getCurrentMelody();
        // The through channel is the current melody's instrument when that is positive, and 1
        // otherwise.
        int through = melody && melody->instrument > 0 ? melody->instrument : 1;
        if (note) {
            int channel = playThrough(message, melody, through);
            // Peers hear the note-off on the channel of its note-on too.
            if (local)
                mirror->midiNote(message.status == MIDI_NOTE_ON, channel, message.pitch,
                                 message.velocity);
        } else {
            if (local)
                mirror->midiControl(message.control, message.value);
            outcome = controlChange(message, melody, through);
            int tempo = bpm;
            // The drum player plans its sleep on the beat period.
            if (tempo > 0 && beatPeriod.exchange(60000 / tempo) != 60000 / tempo)
                drumKit.wakePlayer();
        }
    }
    if (outcome.valueId != 0)
        reportValue(outcome.valueId, outcome.value, outcome.melodyId, local);
    if (outcome.refresh)
        gui.updateGui(false);
}

int testApp::playThrough(const ofxMidiMessage& message, Melody* melody, int through) {
    if (message.status == MIDI_NOTE_ON) {
        if (melody)
            throughNotes.play(message.channel, message.pitch,
                              melody->throughVelocity(message.velocity),
                              melody->throughRoute(through));
        return through;
    }
    ThroughRoute went;
    // When the note-on was played through for this channel and pitch, the note-off follows the
    // channel it went on. Otherwise the melody gets it on the current through channel.
    if (throughNotes.end(message.channel, message.pitch, message.velocity, went))
        return went.channel;
    if (melody)
        melody->midiThrough(through, MIDI_NOTE_OFF, message.pitch, message.velocity);
    return through;
}

bool testApp::queueWhileLoading(const ofxMidiMessage& message) {
    std::lock_guard<std::mutex> gate(loadGate);
    // Live input also waits behind what was queued before it, until the frame has run that.
    if (!loading && !(midiQueued && message.portNum >= 0))
        return false;
    std::ostringstream command;
    // Commands are " M control value" and " N channel status pitch velocity". Any other status
    // gives no command, yet true is returned, so the message goes no further.
    if (message.status == MIDI_CONTROL_CHANGE)
        command << " M " << message.control << " " << message.value;
    else if (message.status == MIDI_NOTE_ON || message.status == MIDI_NOTE_OFF)
        command << " N " << message.channel << " " << int(message.status) << " " << message.pitch
                << " " << message.velocity;
    if (!command.str().empty()) {
        commandQueue.push(command.str());
        midiQueued = true;
    }
    return true;
}

testApp::ControlOutcome testApp::controlChange(ofxMidiMessage& message, Melody* melody,
                                               int through) {
    ControlOutcome outcome;
    // The first handler to claim the message wins. The first group asks for a GUI refresh and the
    // second does not. bpmControl is offered only outside edit mode, and the envelope only inside
    // it.
    outcome.refresh = true;
    bool editing = envelope.editMode;
    if (tickControl.handle(message) ||
        controller.handle(message, envelope.getSlider(message.control), editing) ||
        (!editing && bpmControl.handle(message)) || keyMapper.handle(message))
        return outcome;
    outcome.refresh = false;
    if ((editing && envelope.handle(message)) || Conditions::handle(message))
        return outcome;
    for (int i = ampl; i <= dynam; ++i) {
        if (!synthControls[i].handle(message))
            continue;
        // A synth control with no current melody is claimed but changes nothing.
        if (!melody)
            return outcome;
        int value = synthValue;
        if (i == ampl) {
            // Value 50 gives 50 * 2.54 - 127 = 0 and 127 gives about 195.6. The cast truncates
            // toward zero, while the report keeps the float.
            float volume = value * 1.27f * 2 - 127;
            // A control whose range reaches far beyond 0..127 gives volumes no int holds.
            melody->veloOffset = static_cast<int>(std::clamp<double>(volume, INT_MIN, INT_MAX));
            outcome = {true, volumeId, volume, melody->id};
        } else if (i == dynam) {
            // The dynamic runs from 0 at value 0 to 1 at value 127.
            float dynamic = value / 127.f;
            melody->setDynamic(dynamic);
            outcome = {true, dynamicId, dynamic, melody->id};
        } else {
            // The remaining indexes, attack through sense, are passed to sendADSR as they are.
            melody->sendADSR(i, value);
        }
        return outcome;
    }
    // A control that no handler claimed goes through to the current melody and is printed.
    if (melody)
        melody->midiThrough(through, MIDI_CONTROL_CHANGE, message.control, message.value);
    printMessage(ofConsoleOut(), "CC through ch=", message);
    return outcome;
}
