/*
 * Handles key presses. Each one goes through handleKey, which mirrors local keys to peers and
 * records every key. Then shift-panning, Enter, Esc, runKey's commands or the tab menu takes the
 * key, and last the values a melody key changed are reported. Keys from peers carry peerKeyFlag
 * and are neither mirrored nor reported back. The drum kit, melody list, analyser and tab menu are
 * changed inside an AppLockGuard on appLock. Results are printed or reported after the guard's
 * scope ends.
 */
#include "testApp.h"

#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "platform/ofAppRunner.h"
#include "platform/ofClock.h"
#include "platform/ofKeys.h"
#include "playback/AllThreads.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {
// The exit prompt stays open, and its notice shows, for 10 s.
constexpr int exitPromptMs = 10000;
constexpr int saveNoticeMs = 4000;
constexpr int volumeStep = 5;
constexpr int tempoStep = 5;
constexpr int glutCursorCrosshair = 9;
constexpr int glutCursorNone = 101;

// Keys that act on a melody: mirrored with the id of the current melody.
bool isMelodyKey(int key) {
    // The key > 0 test keeps strchr from matching the string's terminator.
    return key == OF_KEY_INSERT ||
           (key > 0 && key < 128 && std::strchr("srmzZbdfRYuLVNKx:;0123456789ABCDEFG", key));
}

bool isCustomMidiKey(int key) {
    // Codes 0 to 26 go to custom MIDI, except the ones Tab and Return use.
    return key >= 0 && key <= 26 && key != OF_KEY_TAB && key != OF_KEY_RETURN;
}

int elapsedMs() {
    return static_cast<int>(ofGetElapsedTimeMillis());
}
} // namespace

// Esc and Enter act only on this machine, never at peers.
bool isLocalOnlyKey(int key) {
    return key == OF_KEY_ESC || key == OF_KEY_RETURN;
}

bool isKeyTransmitted(int key) {
    if (isLocalOnlyKey(key))
        return false;
    // Keys in this table, and the characters below, are never sent to peers.
    static const int nt[] = {OF_KEY_F1,    OF_KEY_F2,  OF_KEY_F3,   OF_KEY_F6,  OF_KEY_F7,
                             OF_KEY_F8,    OF_KEY_F9,  OF_KEY_F10,  OF_KEY_F11, OF_KEY_F12,
                             OF_KEY_HOME,  OF_KEY_END, OF_KEY_DOWN, OF_KEY_UP,  OF_KEY_LEFT,
                             OF_KEY_RIGHT, OF_KEY_TAB};
    if (key > 0 && key < 128 && std::strchr("aijnJHTw./", key))
        return false;
    return std::find(std::begin(nt), std::end(nt), key) == std::end(nt);
}

void testApp::keyPressed(int key) {
    handleKey(key, false);
}

void testApp::keyPressed(ofKeyEventArgs& args) {
    // A save pressed while a picture loaded would run once the load is done, on the new
    // picture's melodies rather than the ones shown when it was pressed: it is refused.
    if (args.key == 'S' && args.held) {
        info.publish("not saved: S was pressed while a picture loaded; press it again",
                     ofColor::red, saveNoticeMs);
        return;
    }
    handleKey(args.key, (ofGetKeyModifiers() & OF_MODIFIER_SHIFT) != 0);
}

void testApp::handleKey(int key, bool shift) {
    Melody* melody = controller.getCurrentMelody();
    // Read before any key but F10 hides the instrument list, so 't' can toggle from the state
    // before this key.
    bool instrumentsShown = showInstruments;
    if (key != OF_KEY_F10)
        showInstruments = false;
    // The peer bit is stripped before dispatch, so peer keys run the same commands.
    bool fromPeer = (key & peerKeyFlag) != 0;
    key &= ~peerKeyFlag;
    if (!fromPeer)
        mirrorKey(key, melody);
    // The recorder sees every key, peer keys too, before any handler can return early.
    recorder->key(key);
    // Shift-panning takes its keys before every other command.
    if (shift && panning.handle(key))
        return;
    if (key == OF_KEY_RETURN) {
        enterKey();
        return;
    }
    if (key == OF_KEY_ESC) {
        escapeKey();
        return;
    }
    // Keys runKey does not know go to the tab menu.
    if (!runKey(key, melody, fromPeer, instrumentsShown))
        passKeyOn(key, fromPeer);
    gui.updateGui(true);
    // melody is the one that was current before the key, so its values are reported even if the
    // key changed the selection.
    if (melody)
        reportKey(key, melody, fromPeer);
}

void testApp::mirrorKey(int key, Melody* melody) {
    // -1 when no melody is current.
    int id = melody ? melody->id : -1;
    if (isMelodyKey(key))
        mirror->key(key, id);
    else if (key == 'p' && melody && (melody->getPlayingState() & 1))
        mirror->pause(id);
    else if (key == 'p')
        mirror->play(id);
    else if (isKeyTransmitted(key))
        mirror->key(key);
}

bool testApp::runKey(int key, Melody* melody, bool fromPeer, bool instrumentsShown) {
    switch (key) {
    case '!':
        nextDisplayMode();
        return true;
    case '&':
        gui.showMeloDir();
        return true;
    case '*':
        gui.showImageDir();
        return true;
    case '+':
    case '-':
        if (melody) {
            int sounding;
            {
                AppLockGuard guard(&appLock);
                // The drum change and the count read happen under appLock; the count is printed
                // after the guard ends.
                sounding = key == '+' ? drumKit.plusDrum(melody) : drumKit.minusDrum(melody);
            }
            // Printed once the other threads may read the drum state again.
            std::cout << sounding << " of " << DrumInfo::hitRun << std::endl;
        }
        return true;
    case '.':
        if (melody) {
            int type;
            {
                AppLockGuard guard(&appLock);
                drumKit.changeDrum(melody);
                type = melody->drumState->typeIndex;
            }
            reportValue(drumTypeId, type, melody->id, !fromPeer);
        }
        return true;
    case '/': {
        {
            // Only the envelope's start is set under its mutex, which is released before the drum
            // player is woken.
            Poco::FastMutex::ScopedLock guard(envelope.mutex);
            envelope.startMs = elapsedMs();
        }
        // The drum player plans its sleep on the beat; envelope.mutex is innermost.
        drumKit.wakePlayer();
        return true;
    }
    case '<':
        MidiInstruments::stepEffect(-1);
        return true;
    case '>':
        MidiInstruments::stepEffect(1);
        return true;
    case '?':
        AllThreads::dump();
        return true;
    case 'O':
        saveTecConfig();
        return true;
    case 'P':
        togglePause(true);
        return true;
    case 'Q':
        // The route is assigned to the current melody, or -1 without one.
        gui.assignRoute(melody ? melody->id : -1, replicator);
        return true;
    case 'R':
        if (melody)
            copyMelody(melody);
        return true;
    case 'S':
        saveMelodies();
        return true;
    case 'U': {
        // The guard holds appLock until the return.
        AppLockGuard guard(&appLock);
        analyzer.addPauses();
        return true;
    }
    case 'W':
        gui.toggleNetwork(replicator);
        return true;
    case 'e':
        envelope.editMode = !envelope.editMode;
        return true;
    case 'g':
        gui.toggleVisible();
        return true;
    case 'h':
    case OF_KEY_F1:
        showLines = !showLines;
        return true;
    case 't':
        // handleKey already cleared showInstruments, so this toggles from instrumentsShown.
        showInstruments = !instrumentsShown;
        return true;
    case 'w':
        ofToggleFullscreen();
        return true;
    case OF_KEY_F2:
    case OF_KEY_F3:
        if (melody)
            adjustVolume(melody, key == OF_KEY_F2 ? volumeStep : -volumeStep, !fromPeer);
        return true;
    case OF_KEY_F5:
        togglePause(false);
        return true;
    case OF_KEY_F6:
    case OF_KEY_F7:
        // F7 raises and F6 lowers the period by 5.
        adjustPeriod(key == OF_KEY_F7 ? tempoStep : -tempoStep, !fromPeer);
        return true;
    case OF_KEY_F8:
    case OF_KEY_F9:
        // F9 raises and F8 lowers the tick by 5.
        adjustTick(key == OF_KEY_F9 ? tempoStep : -tempoStep, !fromPeer);
        return true;
    case OF_KEY_F10:
        nextMidiPort(fromPeer);
        return true;
    case OF_KEY_PAGE_UP:
    case OF_KEY_PAGE_DOWN: {
        if (!melody)
            return true;
        int hits;
        {
            AppLockGuard guard(&appLock);
            if (key == OF_KEY_PAGE_UP)
                drumKit.incMelody(melody);
            else
                drumKit.decMelody(melody);
            // -1 when the melody has no drum state; nothing is reported then.
            hits = melody->drumState ? melody->drumState->hits : -1;
        }
        if (hits >= 0)
            reportValue(drumCountId, hits, melody->id, !fromPeer);
        return true;
    }
    default:
        if (!isCustomMidiKey(key))
            return false;
        // The text sendCustomMidi returns shows for 2 s.
        info.publish(midiOut.sendCustomMidi(key, settings), ofColor::gray, 2000);
        return true;
    }
}

bool testApp::takesKeyAtOnce(int key) const {
    // Enter is taken at once only while the exit prompt is open.
    return key == OF_KEY_ESC || (key == OF_KEY_RETURN && exitPromptTime != 0);
}

// In the exit prompt Enter ends the program; else it switches the panning.
void testApp::enterKey() {
    if (exitPromptTime != 0) {
        // The key may come while appLock is held, and the closing waits for threads that
        // take it: the next frame update begins the closing.
        requestClosing();
        return;
    }
    panning.enabled = !panning.enabled;
    // The sampler's panning follows the switch, and the gear shows only while panning is off.
    sampler.usePan = panning.enabled.load();
    gui.showGear(!panning.enabled);
}

// Esc switches the panning off, or else opens the exit prompt.
void testApp::escapeKey() {
    if (panning.enabled) {
        panning.enabled = false;
        sampler.usePan = false;
        gui.showGear(true);
        return;
    }
    // A nonzero exitPromptTime, the prompt's deadline, marks the prompt as open for enterKey and
    // takesKeyAtOnce.
    exitPromptTime = elapsedMs() + exitPromptMs;
    info.publish("press Enter to exit", ofColor::aquamarine, exitPromptMs);
}

void testApp::nextDisplayMode() {
    // aspect adds one more mode. With lastDisplayMode 3 and no aspect, the modes run 0, 1, 2, 0; a
    // negative mode restarts at 0.
    int last = aspect ? lastDisplayMode : lastDisplayMode - 1;
    displayMode = displayMode >= last || displayMode < 0 ? 0 : displayMode + 1;
    // Modes 0 and 1 show the crosshair and the gear; higher modes hide the cursor.
    bool pointer = displayMode < 2;
    ofSetGlutCursor(pointer ? glutCursorCrosshair : glutCursorNone);
    gui.showGear(pointer);
}

// The copy gets its own notes and becomes the selected melody, all under the lock that
// guards the collection.
void testApp::copyMelody(Melody* melody) {
    AppLockGuard guard(&appLock);
    // The copy is given the current shapeCount. The count goes up only when a copy is made, so a
    // failed copy leaves it as it was.
    Melody* copy = melody->copy(analyzer.shapeCount);
    if (!copy)
        return;
    analyzer.shapeCount++;
    // Notes are generated for the current picture's size.
    copy->generate(image.getWidth(), image.getHeight(), nullptr, &controller.duration);
    copy->midiOut = &midiOut;
    copy->osc = &oscSender;
    copy->serial = &serialSender;
    copy->audio = &sampler;
    analyzer.melodies.push_back(copy);
    controller.control(OF_KEY_END);
}

// One time stamp names both files of the save; the info line names them, or each that could
// not be written.
void testApp::saveMelodies() {
    std::string stamp = ofGetTimestampString("%Y%m%d-%H%M%S");
    std::string melodies = "melodies-" + stamp + ".txt", routes = "routes-" + stamp + ".txt";
    // Both files are written even if the first fails, so the notice names the outcome of each.
    bool melodiesSaved = controller.dumpMelodies("melodies", stamp);
    bool routesSaved = controller.dumpRoutes("routes", stamp, imageName.c_str());
    if (melodiesSaved && routesSaved) {
        info.publish("saved " + melodies + " and " + routes, ofColor::gray, saveNoticeMs);
        return;
    }
    auto outcome = [](bool saved, const std::string& name) {
        // For example: "saved melodies-….txt; cannot write routes-….txt".
        return (saved ? "saved " : "cannot write ") + name;
    };
    info.publish(outcome(melodiesSaved, melodies) + "; " + outcome(routesSaved, routes),
                 ofColor::red, saveNoticeMs);
}

void testApp::togglePause(bool allNotesOff) {
    // Unpausing only flips the flag. Pausing stops every melody, and with P also turns all MIDI
    // notes off.
    paused = !paused;
    if (!paused)
        return;
    controller.stopAll();
    if (allNotesOff)
        midiOut.stopAllNotes();
}

void testApp::nextMidiPort(bool fromPeer) {
    if (MidiOut::num <= 0)
        return;
    // The port wraps around: with 3 ports, selected 2 goes to 0.
    int next = (MidiOut::selected + 1) % MidiOut::num;
    MidiOut::selected = next;
    // The port's name and new index are sent to peers unless the key came from one.
    reportStrValue(deviceId, midiOut.getMidiName(-1) + "=" + std::to_string(next), -1, !fromPeer);
}

void testApp::passKeyOn(int key, bool fromPeer) {
    {
        AppLockGuard guard(&appLock);
        // The tab menu runs under appLock.
        tabMenu.control(key);
    }
    // The current melody is read again after the tab menu, which may have changed it, and local
    // keys select it at peers.
    Melody* now = controller.getCurrentMelody();
    if (!fromPeer && now)
        mirror->select(now->id);
}

// The values that the melody's own key commands changed.
void testApp::reportKey(int key, Melody* melody, bool fromPeer) {
    bool toPeers = !fromPeer;
    int id = melody->id;
    // Each melody key is mapped to the value it changes and that value's id; other keys report
    // nothing.
    if (key == '(' || key == ')')
        reportValue(legatoId, melody->legato, id, toPeers);
    else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'G'))
        reportValue(channelId, static_cast<float>(melody->instrument), id, toPeers);
    else if (key == 'H' || key == 'J')
        reportValue(echoId, static_cast<float>(melody->echo), id, toPeers);
    else if (key == 'T')
        reportStrValue(destId, melody->getDestName(), id, toPeers);
    else if (key == 'a')
        reportStrValue(chordId, melody->getChordName(), id, toPeers);
    else if (key == 'i' || key == 'j')
        reportValue(offsetId, melody->center.y, id, toPeers);
    else if (key == OF_KEY_F11 || key == OF_KEY_F12)
        reportValue(dynamicId, melody->dynamic, id, toPeers);
}
