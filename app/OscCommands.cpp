#include "testApp.h"

#include "engine/Conditions.h"
#include "engine/Melody.h"
#include "engine/PeerText.h"

#include <iostream>
#include <sstream>

// The OSC commands that peers and controllers send: each is turned into the action a local
// performer would take, applied without being mirrored back.

namespace {
constexpr int noticeMs = 2000;
constexpr int maxDataByte = 127;
constexpr int maxMidiChannel = 16;
constexpr int maxSerialByte = 255;

void done(testApp& app, const std::string& text) {
    app.info.publish(text, ofColor::gray, noticeMs);
}

void ignored(testApp& app, const std::string& text) {
    app.info.publish("IGNORED " + text, ofColor::aqua, noticeMs);
}

bool isDataByte(int value) {
    return value >= 0 && value <= maxDataByte;
}

// Toggles the melody when its playing state is not yet the wanted one. The melody player
// steps the melody under appLock, and the toggle sends its note-off and track messages.
void setPlaying(testApp& app, ofxOscMessage& msg, bool play) {
    int id = msg.getArgAsInt32(0);
    std::string what = std::string(play ? "remote play " : "remote pause ") + std::to_string(id);
    bool toggled = false;
    {
        AppLockGuard guard(&app.appLock);
        Melody* melody = app.controller.getMelody(id);
        if (melody && ((melody->getPlayingState() & 1) != 0) != play)
            toggled = melody->control('p');
    }
    if (toggled)
        done(app, what);
    else
        ignored(app, what);
}

void play(testApp& app, ofxOscMessage& msg) {
    setPlaying(app, msg, true);
}

void pause(testApp& app, ofxOscMessage& msg) {
    setPlaying(app, msg, false);
}

// Selects the melody for a peer's key; false, with nothing changed, when there is no such
// melody here. previousId is the melody current before.
bool selectForKey(testApp& app, int melodyId, int& previousId) {
    AppLockGuard guard(&app.appLock);
    Melody* previous = app.controller.getCurrentMelody();
    if (!previous || !app.controller.getMelody(melodyId))
        return false;
    previousId = previous->id;
    app.controller.setCurrentMelody(melodyId);
    app.recorder->select(melodyId);
    return true;
}

// The key acts on the sender's melody when it names one; the melody current here before is
// selected again afterwards. appLock is not held across the key, which takes it itself where
// it needs it: the key may print, and the timing threads take the lock.
void key(testApp& app, ofxOscMessage& msg) {
    int key = msg.getArgAsInt32(0);
    // A key code from a peer is a whole code below the peer bit.
    if (key < 0 || key >= testApp::peerKeyFlag || isLocalOnlyKey(key) || !app.isAllowed(key))
        return;
    bool forMelody = msg.getNumArgs() >= 2;
    int previousId = -1;
    if (forMelody && !selectForKey(app, msg.getArgAsInt32(1), previousId))
        return;
    app.keyPressed(key | testApp::peerKeyFlag);
    std::string shown = key <= 127 ? std::string(1, static_cast<char>(key)) : "";
    done(app, "remote key " + std::to_string(key) + " " + peerText(shown));
    if (forMelody) {
        app.controller.setCurrentMelody(previousId);
        app.recorder->select(previousId);
    }
}

void value(testApp& app, ofxOscMessage& msg) {
    int id = msg.getArgAsInt32(0);
    app.setValue(id, msg.getArgAsFloat(2), msg.getArgAsInt32(1), false);
    done(app, "remote value " + std::to_string(id));
}

void svalue(testApp& app, ofxOscMessage& msg) {
    int id = msg.getArgAsInt32(0);
    std::string text = msg.getArgAsString(2);
    app.setStrValue(id, text, msg.getArgAsInt32(1), false);
    done(app, "remote svalue " + std::to_string(id) + " '" + peerText(text) + "'");
}

// Only recorded when the selection took place: a solo melody stays current.
void select(testApp& app, ofxOscMessage& msg) {
    int id = msg.getArgAsInt32(0);
    bool selected;
    {
        AppLockGuard guard(&app.appLock);
        app.controller.setCurrentMelody(id);
        Melody* current = app.controller.getCurrentMelody();
        selected = current && current->id == id;
    }
    if (!selected)
        return;
    app.recorder->select(id);
    done(app, "remotely selected " + std::to_string(id));
}

void goTo(testApp& app, ofxOscMessage& msg) {
    AppLockGuard guard(&app.appLock);
    if (Melody* melody = app.controller.getCurrentMelody())
        melody->goTo(msg.getArgAsFloat(0), msg.getArgAsFloat(1));
}

// The notice comes once the picture is in, or found unusable.
void image(testApp& app, ofxOscMessage& msg) {
    std::string name = msg.getArgAsString(0);
    std::string what = "remote load image " + peerText(name);
    bool begun = app.loadRemoteImage(name, [&app, what](bool loaded) {
        if (loaded)
            done(app, what);
        else
            ignored(app, what);
    });
    if (!begun)
        ignored(app, what);
}

void scale(testApp& app, ofxOscMessage& msg) {
    std::string name = msg.getArgAsString(0);
    std::string what = "remote load scale " + peerText(name);
    if (app.loadRemoteScale(name))
        done(app, what);
    else
        ignored(app, what);
}

// The MIDI forms carry port -1: handled like local input, never mirrored again. Values
// outside MIDI's ranges are no MIDI message and are dropped.
void passMidi(testApp& app, ofxMidiMessage& message) {
    message.portNum = -1;
    message.portName = "TE";
    app.newMidiMessage(message);
}

void midiControl(testApp& app, ofxOscMessage& msg) {
    ofxMidiMessage message;
    message.status = MIDI_CONTROL_CHANGE;
    message.control = msg.getArgAsInt32(0);
    message.value = msg.getArgAsInt32(1);
    if (isDataByte(message.control) && isDataByte(message.value))
        passMidi(app, message);
}

void midiNote(testApp& app, ofxOscMessage& msg) {
    ofxMidiMessage message;
    message.status = msg.getArgAsInt32(0) != 0 ? MIDI_NOTE_ON : MIDI_NOTE_OFF;
    message.channel = msg.getArgAsInt32(1);
    message.pitch = msg.getArgAsInt32(2);
    message.velocity = msg.getArgAsInt32(3);
    if (message.channel >= 0 && message.channel <= maxMidiChannel && isDataByte(message.pitch) &&
        isDataByte(message.velocity))
        passMidi(app, message);
}

void serial(testApp& app, ofxOscMessage& msg) {
    int byte = msg.getArgAsInt32(0);
    if (byte < 0 || byte > maxSerialByte)
        return;
    Conditions::handle(byte);
    done(app, "remote serial " + std::to_string(byte));
}

struct Command {
    const char* address;
    void (*run)(testApp& app, ofxOscMessage& msg);
};

const Command commands[] = {
    {"/te/melody/play", play},
    {"/te/melody/pause", pause},
    {"/te/key", key},
    {"/te/value", value},
    {"/te/svalue", svalue},
    {"/te/select", select},
    {"/te/goto", goTo},
    {"/te/image", image},
    {"/te/scale", scale},
    {"/te/midi/control", midiControl},
    {"/te/midi/note", midiNote},
    {"/te/serial", serial},
};

// The address and each argument's type name, ":" and value, all on one line.
std::string describe(ofxOscMessage& msg) {
    std::ostringstream line;
    line << peerText(msg.getAddress()) << ": ";
    for (int i = 0; i < msg.getNumArgs(); ++i) {
        line << msg.getArgTypeName(i) << ":";
        switch (msg.getArgType(i)) {
        case OFXOSC_TYPE_INT32:
            line << msg.getArgAsInt32(i);
            break;
        case OFXOSC_TYPE_FLOAT:
            line << msg.getArgAsFloat(i);
            break;
        case OFXOSC_TYPE_STRING:
            line << peerText(msg.getArgAsString(i));
            break;
        default:
            line << "unknown";
        }
    }
    return line.str();
}
} // namespace

bool testApp::newOscMessage(ofxOscMessage& msg) {
    for (const Command& command : commands) {
        if (msg.getAddress() == command.address) {
            command.run(*this, msg);
            gui.updateGui(true);
            return true;
        }
    }
    // Anyone on the network can send these, as fast as they like.
    if (unknownOscReports.due())
        std::cout << describe(msg) << std::endl;
    return false;
}
