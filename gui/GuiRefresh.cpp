/*
 * Brings the control panels in line with the program. A refresh copies what it shows into plain
 * structs under appLock (readShown, readPlayingLists, instrumentEntries), then sets the widgets
 * with the lock released. The playing panel and the instruments panel are dropped and rebuilt on
 * each update, placed below the global and sound panels. While the melody panel is hidden, a
 * refresh only sets dirty.
 */
#include "Gui.h"

#include "GuiApp.h"
#include "engine/Controller.h"
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "engine/Scale.h"
#include "platform/AppLockGuard.h"
#include "platform/ofAppRunner.h"
#include "playback/AudioSampler.h"
#include "playback/MidiOut.h"

#include <cstdio>

namespace {
// One CC toggle: the Gui member that holds it, its bit in a melody's ccFlags and the prefix of its
// caption.
struct CCToggle {
    ofxUILabelToggle* Gui::*toggle;
    int group;
    const char* prefix;
};
// The groups are single bits 1, 2, 4 and 8; bit 16 is the mute toggle's, read separately in
// showMelody.
const CCToggle ccToggles[] = {{&Gui::envelopeToggle, 4, "L: "},
                              {&Gui::velocityToggle, 1, "V: "},
                              {&Gui::noteToggle, 2, "N: "},
                              {&Gui::trackToggle, 8, "K: "}};
constexpr int numCCToggles = sizeof ccToggles / sizeof ccToggles[0];

// "id", the solo mark and the text, as a list entry of at most 255 characters.
std::string melodyEntry(int id, bool solo, const char* text) {
    // For example, id 7 soloed gives " 7*" and id 12 not soloed gives "12 ", each followed by the
    // text; a longer text is cut at 255 characters.
    char entry[256];
    std::snprintf(entry, sizeof entry, "%2i%s%s", id, solo ? "*" : " ", text);
    return entry;
}
} // namespace

// A copy of everything the panels show, taken under the lock so that the widgets can be set
// without it.
struct Gui::Shown {
    bool paused = false;
    int bpm = 0, baseTick = 0, alpha = 0;
    // The current melody's values follow; without a current melody only the above are shown.
    bool hasMelody = false;
    int id = 0, playingState = 0, ccFlags = 0;
    std::string ccLabels[numCCToggles];
    bool reversed = false, solo = false;
    // instrument starts at -1, so with no melody read markInstrument would mark nothing.
    int volume = 0, echo = 0, quality = 0, instrument = -1, hits = 0, typeIndex = 0;
    float dynamic = 0, legato = 0;
    std::string dest, chord;
};

struct Gui::PlayingLists {
    std::vector<std::string> playing, drumming;
    // The entries of the melody at the list position; empty when it is in neither list.
    std::string playingSelection, drummingSelection;
};

// dirty records that the hidden panel missed this refresh. The program values are shown even when
// there is no current melody.
void Gui::refresh(bool rebuildPlaying) {
    if (!isMelodyPanelVisible()) {
        dirty = true;
        return;
    }
    dirty = false;
    Shown shown = readShown();
    if (shown.hasMelody)
        showMelody(shown);
    showProgram(shown);
    if (rebuildPlaying)
        updatePlaying();
}

// One hold of appLock covers every read, so all values come from the same moment.
Gui::Shown Gui::readShown() {
    Shown s;
    AppLockGuard guard(&app->getAppLock());
    s.paused = app->isPaused();
    s.bpm = app->getBpm();
    s.baseTick = app->getBaseTick();
    s.alpha = app->getAlpha();
    Melody* m = app->getController().getCurrentMelody();
    if (!m)
        return s;
    s.hasMelody = true;
    s.id = m->id;
    s.playingState = m->getPlayingState();
    s.ccFlags = m->ccFlags;
    for (int i = 0; i < numCCToggles; ++i)
        s.ccLabels[i] = m->getCCLabel(ccToggles[i].group);
    s.reversed = m->reverse;
    // True whenever any melody is soloed, not only the current one.
    s.solo = app->getController().solo != nullptr;
    s.volume = m->veloOffset;
    s.dynamic = m->dynamic;
    s.echo = m->echo;
    s.legato = m->legato;
    s.quality = m->quality;
    s.instrument = m->instrument;
    if (m->drumState) {
        // The drum state is also guarded by the kit's mutex, taken inside appLock.
        MutexLock<Mutex> kit(app->getDrumKit().mutex);
        s.hits = m->drumState->hits;
        s.typeIndex = m->drumState->typeIndex;
    }
    s.dest = m->getDestName();
    s.chord = m->getChordName();
    return s;
}

// The caption changes with the value, so one button reads as both states.
void Gui::setToggle(ofxUILabelToggle* toggle, bool on, const char* whenOn, const char* whenOff) {
    toggle->setValue(on);
    toggle->setLabel(on ? whenOn : whenOff);
}

void Gui::showMelody(const Shown& s) {
    // Bit 1 of the playing state drives the play toggle.
    setToggle(playToggle, (s.playingState & 1) != 0, "PAUSE", "PLAY");
    for (int i = 0; i < numCCToggles; ++i) {
        ofxUILabelToggle* toggle = this->*ccToggles[i].toggle;
        // A hidden toggle keeps its earlier value.
        toggle->setVisible(!s.ccLabels[i].empty());
        if (!s.ccLabels[i].empty()) {
            toggle->setValue((s.ccFlags & ccToggles[i].group) != 0);
            toggle->setLabel(ccToggles[i].prefix + s.ccLabels[i]);
        }
    }
    muteToggle->setValue((s.ccFlags & 16) != 0);
    soloToggle->setValue(s.solo);
    setToggle(reverseToggle, s.reversed, "FORTH", "BACK");
    volumeSlider->setValue(static_cast<float>(s.volume));
    dynamicSlider->setValue(s.dynamic);
    echoSlider->setValue(static_cast<float>(s.echo));
    durationSlider->setValue(s.legato);
    qualitySlider->setValue(static_cast<float>(s.quality));
    drumSlider->setValue(static_cast<float>(s.hits));
    // A kit with no types has no radio entries to index.
    if (DrumKit::numDrumTypes != 0) {
        // An index outside the kit's types, as the value interface may store, marks none.
        bool known = s.typeIndex >= 0 && s.typeIndex < DrumKit::numDrumTypes;
        drumsRadio->activateToggle(known ? drumsRadio->getToggles()[s.typeIndex]->getName() : "");
    }
    // Null while no instruments panel is built.
    if (instrumentsRadio)
        markInstrument(s.instrument);
    melodyLabel->setLabel("MELODY " + std::to_string(s.id));
    destinationRadio->activateToggle(s.dest);
    chordRadio->activateToggle(s.chord);
    // The echo slider shows only while no chord is set.
    echoSlider->setVisible(s.chord == "None");
}

void Gui::showProgram(const Shown& s) {
    setToggle(pauseToggle, s.paused, "CONTINUE", "PAUSE");
    bpmSlider->setValue(static_cast<float>(s.bpm));
    tickSlider->setValue(static_cast<float>(s.baseTick));
    alphaSlider->setValue(static_cast<float>(s.alpha));
    // Chords are made of twelve-note steps; no tuning loaded counts as twelve.
    int notes = Scale::m_NumNotes;
    chordRadio->setVisible(notes == 12 || notes == 0);
}

// channel holds a device number above its low byte: it must equal MidiOut::selected, and a
// negative channel marks nothing. For example, in the MIDI list low byte 3 gives entry 3 and 17
// gives ((16)&15)+1 = 1. For SAMPLES, low 20 with 5 entries gives 20 % 5 = entry 0.
void Gui::markInstrument(int channel) {
    const std::vector<ofxUIToggle*>& entries = instrumentsRadio->getToggles();
    if (channel < 0 || (channel >> 8) != MidiOut::selected || entries.empty()) {
        instrumentsRadio->activateToggle("");
        return;
    }
    // Entry 0 is the OSC channel, then the MIDI channels 1..16. The sample folders are
    // counted by the whole low byte, which may name a folder past 16.
    int low = channel & 255;
    bool folders = instrumentsRadio->getName() == "SAMPLES";
    size_t index = static_cast<size_t>(low == 0 || folders ? low : ((low - 1) & 15) + 1);
    instrumentsRadio->activateToggle(entries[index % entries.size()]->getName());
}

// The new panel sits flush under the one above, at its left edge, and is as tall as the window
// until finishPanel fits it.
std::unique_ptr<ofxUICanvas> Gui::makePanelBelow(const ofxUICanvas& above) {
    const ofRectangle& r = above.getRect();
    return std::make_unique<ofxUICanvas>(r.x, r.y + r.height, panelWidth,
                                         static_cast<float>(ofGetHeight()));
}

// A new panel takes the melody panel's visibility, so rebuilding never shows a hidden panel.
void Gui::finishPanel(ofxUICanvas& panel) {
    panel.autoSizeToFitWidgets();
    panel.setVisible(isMelodyPanelVisible());
    ofAddListener(panel.newGUIEvent, this, &Gui::guiEvent);
}

// The listener is removed before the canvas is destroyed, so guiEvent stays registered on no freed
// canvas.
void Gui::dropPanel(std::unique_ptr<ofxUICanvas>& panel) {
    if (!panel)
        return;
    ofRemoveListener(panel->newGUIEvent, this, &Gui::guiEvent);
    panel.reset();
}

// The radio pointers pointed into the dropped panel, so they are cleared even when no new panel
// follows. With both lists empty, no panel is built.
void Gui::updatePlaying() {
    dropPanel(playingCanvas);
    playingRadio = nullptr;
    drummingRadio = nullptr;
    PlayingLists lists = readPlayingLists();
    if (lists.playing.empty() && lists.drumming.empty())
        return;
    playingCanvas = makePanelBelow(*globalCanvas);
    ofxUICanvas& p = *playingCanvas;
    p.addSpacer(static_cast<float>(spacerWidth), 10);
    if (!lists.playing.empty()) {
        p.addLabel("PLAYING", ofxUIFontSize::small);
        playingRadio = addTextList(p, "PLAYING", lists.playing, ofxUIFontSize::medium);
        // An empty selection marks no entry.
        playingRadio->activateToggle(lists.playingSelection);
        p.addSpacer();
    }
    if (!lists.drumming.empty()) {
        p.addLabel("DRUMMING", ofxUIFontSize::small);
        drummingRadio = addTextList(p, "DRUMMING", lists.drumming, ofxUIFontSize::medium);
        drummingRadio->activateToggle(lists.drummingSelection);
        p.addSpacer();
    }
    finishPanel(p);
}

// The entries are formatted while the lock is held, since instrInfo and drumInfo read the
// melodies.
Gui::PlayingLists Gui::readPlayingLists() {
    PlayingLists lists;
    AppLockGuard guard(&app->getAppLock());
    Controller& c = app->getController();
    if (!c.melodies || c.melodies->empty())
        return lists;
    // current is dereferenced only after the list is known to be non-empty.
    const Melody* selected = *c.current;
    for (Melody* m : *c.melodies) {
        bool solo = m == c.solo;
        int state = m->getPlayingState();
        // A melody with bit 1 or 4 goes in the playing list and one with bit 2 in the drumming
        // list; it may appear in both.
        if (state & (1 | 4)) {
            lists.playing.push_back(melodyEntry(m->id, solo, m->instrInfo().c_str()));
            if (m == selected)
                lists.playingSelection = lists.playing.back();
        }
        if (state & 2) {
            lists.drumming.push_back(melodyEntry(m->id, solo, m->drumInfo().c_str()));
            if (m == selected)
                lists.drummingSelection = lists.drumming.back();
        }
    }
    return lists;
}

// Without a sound panel nothing is built. Otherwise the instruments panel is rebuilt for the
// melody's destination, or left out when instrumentEntries gives no title.
void Gui::showInstruments(std::optional<int> melodyId) {
    if (!soundCanvas)
        return;
    dropPanel(instrumentsCanvas);
    instrumentsRadio = nullptr;
    std::vector<std::string> entries;
    std::string title = instrumentEntries(melodyId, entries);
    if (!title.empty()) {
        instrumentsCanvas = makePanelBelow(*soundCanvas);
        instrumentsCanvas->addSpacer();
        instrumentsCanvas->addLabel(title, ofxUIFontSize::small);
        instrumentsRadio = addTextList(*instrumentsCanvas, title, entries, ofxUIFontSize::medium);
        finishPanel(*instrumentsCanvas);
    }
    if (deviceRadio)
        deviceRadio->activateToggle(app->getMidiOut().getMidiName(-1));
}

// Only the destination name is read under the lock; the lists are built after it is released.
std::string Gui::instrumentEntries(std::optional<int> melodyId, std::vector<std::string>& entries) {
    std::string dest;
    {
        AppLockGuard guard(&app->getAppLock());
        Melody* m = melodyId ? app->getController().getMelody(*melodyId) : nullptr;
        if (m)
            dest = m->getDestName();
    }
    // A destination starting with MIDI gives 17 entries keyed 0 to G, with true passed for entry
    // 10; AUDIO gives the sampler's names; any other destination, or no melody, gives an empty
    // title and no entries.
    if (dest.rfind("MIDI", 0) == 0) {
        static const char keys[] = "0123456789ABCDEFG";
        for (int i = 0; i <= 16; ++i)
            entries.push_back(std::string(1, keys[i]) + " " +
                              MidiInstruments::getName(MidiOut::selected, i, i == 10));
        return "INSTRUMENTS";
    }
    if (dest == "AUDIO") {
        entries = app->getSampler().getNames();
        return "SAMPLES";
    }
    return "";
}
