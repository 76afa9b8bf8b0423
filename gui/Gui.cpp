/*
 * Builds the on-screen panels and turns their widget events into key presses and value changes on
 * the app. init makes the gear panel and then the melody, sound, drums and global panels with the
 * file pickers, leaving the main four hidden and wired to guiEvent. guiEvent tries the network
 * panels first, then the table of key widgets, then the table of sliders, and last the radio
 * lists. Reads of the current melody take appLock only for the copy. Requests noted by other
 * threads wait under requestLock and in the atomic requested until applyUpdate carries them out on
 * the main thread.
 */
#include "Gui.h"

#include "GuiApp.h"
#include "engine/Controller.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "platform/AppLockGuard.h"
#include "platform/ofAppRunner.h"
#include "platform/ofKeys.h"
#include "playback/MidiOut.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <utility>

namespace {
// name(0), name(1), ... up to the first empty one.
std::vector<std::string> namesUntilEmpty(const std::function<std::string(int)>& name) {
    std::vector<std::string> names;
    // The next index is the count collected so far, so names "a", "b", "" yield two entries and
    // stop at index 2; an empty first name gives an empty list.
    for (std::string n = name(0); !n.empty(); n = name(static_cast<int>(names.size())))
        names.push_back(n);
    return names;
}
} // namespace

Gui::~Gui() = default;

void Gui::init(GuiApp* owner, ofxIniSettings&) {
    // The instruments list lives on the instruments panel, which is dropped below and rebuilt on
    // request, so its pointer must not outlive it.
    instrumentsRadio = nullptr;
    app = owner;
    // Every panel starts as tall as the window and then shrinks to its widgets.
    float height = static_cast<float>(ofGetHeight());
    gearCanvas = std::make_unique<ofxUICanvas>(0, 0, panelWidth, height);
    gearToggle = gearCanvas->addImageToggle("Gear", "GUI/Factory.png", true, 32, 32);
    gearCanvas->setVisible(true);
    gearCanvas->autoSizeToFitWidgets();
    ofAddListener(gearCanvas->newGUIEvent, this, &Gui::guiEvent);

    addMelodyPanel(height);
    addSoundPanel(height);
    addDrumsPanel(height);
    // The instruments and playing panels are made later on request; with these null, mainPanels
    // leaves them out.
    instrumentsCanvas.reset();
    playingCanvas.reset();
    addGlobalPanel(height);
    addPickers(height);
    // This spacer closes the global panel after the picker buttons that addPickers puts on it.
    globalCanvas->addSpacer();

    // Only these four are hidden, sized and given the listener here; the gear panel stays shown
    // and already has its listener.
    for (ofxUICanvas* panel :
         {melodyCanvas.get(), soundCanvas.get(), globalCanvas.get(), drumsCanvas.get()}) {
        panel->setVisible(false);
        panel->autoSizeToFitWidgets();
        ofAddListener(panel->newGUIEvent, this, &Gui::guiEvent);
    }
}

void Gui::addMelodyPanel(float height) {
    melodyCanvas = std::make_unique<ofxUICanvas>(0, 40, panelWidth, height);
    ofxUICanvas& p = *melodyCanvas;
    p.addSpacer(spacerWidth, 10);
    melodyLabel = p.addLabel("MELODY", ofxUIFontSize::small);
    p.addSpacer();
    playToggle = p.addLabelToggle("PLAY", true);
    playToggle->setColorFill(ofColor(127, 255, 255, 150));
    playToggle->setColorBack(ofColor(255, 127, 255, 200));
    reduceButton = p.addLabelButton("REDUCE (r)", false);
    mergeButton = p.addLabelButton("MERGE (m)", false);
    splitButton = p.addLabelButton("SPLIT (s)", false);
    extremeButton = p.addLabelButton("EXTREME (x)", false);
    addPausesButton = p.addLabelButton("ADD PAUSES (z)", false);
    clearPausesButton = p.addLabelButton("CLEAR PAUSES (Z)", false);
    restoreButton = p.addLabelButton("RESTORE (Y)", false);
    assignButton = p.addLabelButton("ASSIGN (Q)", false);
    p.addSpacer();
    p.addLabel("MIDI CC", ofxUIFontSize::small);
    envelopeToggle = p.addLabelToggle("ENVELOPE (L)", true);
    velocityToggle = p.addLabelToggle("VELOCITY (V)", true);
    noteToggle = p.addLabelToggle("NOTE (N)", true);
    trackToggle = p.addLabelToggle("TRACK (K)", true);
    p.addSpacer();
    soloToggle = p.addLabelToggle("SOLO (o)", true);
    muteToggle = p.addLabelToggle("MUTE (u)", true);
    reverseToggle = p.addLabelToggle("REVERSE (b)", true);
    p.addSpacer();
    p.addLabel("DESTINATION (T)", ofxUIFontSize::small);
    // The list holds every destination name Melody gives before its first empty one.
    destinationRadio =
        p.addRadio("DESTINATION", namesUntilEmpty([](int d) { return Melody::getDestName(d); }),
                   ofxUIFontSize::medium);
}

ofxUIMinimalSlider* Gui::addSlider(ofxUICanvas& panel, const std::string& name, float min,
                                   float max, float value, int decimals) {
    ofxUIMinimalSlider* slider =
        panel.addMinimalSlider(name, min, max, value, sliderWidth, ofxUIFontSize::small);
    slider->setLabelPrecision(decimals);
    return slider;
}

void Gui::addSoundPanel(float height) {
    soundCanvas = std::make_unique<ofxUICanvas>(200, 40, panelWidth, height);
    ofxUICanvas& p = *soundCanvas;
    p.addSpacer();
    volumeSlider = addSlider(p, "VOLUME (F2/F3)", -127, 127, 0, 0);
    dynamicSlider = addSlider(p, "DYNAMIC (F11/F12)", 0, 1, 0.5f, 2);
    echoSlider = addSlider(p, "ECHO (J/H)", 0, 5, 0, 0);
    qualitySlider = addSlider(p, "QUALITY", 0, 100, 50, 0);
    durationSlider = addSlider(p, "DURATION )/(", 0, 2, 1, 1);
    drumSlider = addSlider(p, "DRUM (PgUp/PgDn)", 0, 5, 0, 0);
    p.addSpacer();
    p.addLabel("CHORD (a)", ofxUIFontSize::small);
    chordRadio = p.addRadio("CHORD", namesUntilEmpty([](int m) { return Melody::getChordName(m); }),
                            ofxUIFontSize::medium);
}

void Gui::addDrumsPanel(float height) {
    drumsCanvas = std::make_unique<ofxUICanvas>(400, 40, panelWidth, height);
    ofxUICanvas& p = *drumsCanvas;
    p.addSpacer();
    p.addLabel("DRUMS (.)", ofxUIFontSize::small);
    std::vector<std::string> drums;
    // Each entry starts with its number counted from 1; e.g. index 0 gives "1 " and the drum's
    // name. chooseEntry reads that number back and sends number - 1 as the drum type. snprintf
    // cuts an entry at 99 characters.
    for (int i = 0; i < DrumKit::numDrumTypes; ++i) {
        char entry[100];
        std::snprintf(entry, sizeof entry, "%d %s", i + 1,
                      MidiInstruments::getName(0, DrumKit::getDrumType(i), true).c_str());
        drums.push_back(entry);
    }
    drumsRadio = p.addRadio("DRUMS", drums, ofxUIFontSize::medium);
}

void Gui::addGlobalPanel(float height) {
    globalCanvas = std::make_unique<ofxUICanvas>(600, 40, panelWidth, height);
    ofxUICanvas& p = *globalCanvas;
    p.addSpacer(spacerWidth, 10);
    p.addLabel("GLOBAL", ofxUIFontSize::medium);
    p.addSpacer();
    pauseToggle = p.addLabelToggle("PAUSE (F5)", true);
    pauseToggle->setColorBack(ofColor(127, 255, 255, 150));
    pauseToggle->setColorFill(ofColor(255, 127, 255, 200));
    tickSlider = addSlider(p, "TICK (F8/F9)", 20, 250, 100, 0);
    bpmSlider = addSlider(p, "BPM (F6/F7)", 20, 200, 60, 0);
    alphaSlider = addSlider(p, "ALPHA", 0, 255, 0, 0);
    std::vector<std::string> devices =
        namesUntilEmpty([this](int j) { return app->getMidiOut().getMidiName(j); });
    deviceRadio = nullptr;
    // The device list appears only with two or more MIDI outputs; otherwise deviceRadio stays
    // null, so chooseEntry never matches it.
    if (devices.size() >= 2) {
        p.addSpacer(spacerWidth, 2);
        p.addLabel("DEVICE (F10)", ofxUIFontSize::small);
        deviceRadio = p.addRadio("DEVICE", devices, ofxUIFontSize::medium);
    }
    p.addSpacer();
    configButton = p.addLabelButton("TEC CONFIG (O)", false);
}

std::vector<ofxUICanvas*> Gui::mainPanels() const {
    std::vector<ofxUICanvas*> panels;
    for (ofxUICanvas* p : {melodyCanvas.get(), instrumentsCanvas.get(), playingCanvas.get(),
                           soundCanvas.get(), drumsCanvas.get(), globalCanvas.get()})
        if (p)
            panels.push_back(p);
    return panels;
}

void Gui::showGear(bool shown) {
    if (gearCanvas)
        gearCanvas->setVisible(shown);
}

void Gui::toggleVisible() {
    // Panels are main-thread only, so another thread just counts the request and
    // applyPanelRequests acts on it at the next frame.
    if (!onMainThread()) {
        ++visibleToggles;
        return;
    }
    for (ofxUICanvas* panel : mainPanels())
        panel->toggleVisible();
    // A refresh missed while hidden is caught up once the melody panel shows again, with the
    // playing panel rebuilt.
    if (dirty && isMelodyPanelVisible())
        refresh(true);
}

bool Gui::isHit(float x, float y) const {
    // Coordinates are cut to whole pixels before the panels test them; e.g. 10.7 becomes 10.
    float px = static_cast<float>(static_cast<int>(x));
    float py = static_cast<float>(static_cast<int>(y));
    std::vector<ofxUICanvas*> panels = mainPanels();
    // The pickers and network panels count too; any that were never made are null and skipped
    // below.
    panels.insert(panels.end(), {imagesCanvas.get(), settingsCanvas.get(), networkCanvas.get(),
                                 routeCanvas.get()});
    for (ofxUICanvas* panel : panels)
        if (panel && panel->isVisible() && panel->isHit(px, py))
            return true;
    return false;
}

bool Gui::isMelodyPanelVisible() const {
    return melodyCanvas && melodyCanvas->isVisible();
}

void Gui::guiEvent(ofxUIEventArgs& event) {
    ofxUIWidget* w = event.widget;
    // The network and route panels get the first look; a widget they do not claim falls through to
    // the key, slider and list handlers.
    if (networkEvent(*w))
        return;
    if (pressKeyOf(w) || setSliderValue(w))
        return;
    ofxUIWidget* parent = w->getParent();
    // A toggle inside a radio list is an entry choice; the gear toggle shows and hides the main
    // panels.
    if (parent && parent->getKind() == ofxUIWidgetKind::radio)
        chooseEntry(static_cast<ofxUIToggle*>(w));
    else if (w == gearToggle)
        toggleVisible();
}

bool Gui::pressKeyOf(ofxUIWidget* w) {
    struct KeyWidget {
        ofxUIWidget* widget;
        int key;
        // Buttons press on the press only; the panels go away after the key.
        bool button, hide;
    };
    const KeyWidget table[] = {
        {playToggle, 'p', false, false},     {pauseToggle, OF_KEY_F5, false, false},
        {restoreButton, 'Y', true, false},   {assignButton, 'Q', true, true},
        {reduceButton, 'r', true, false},    {extremeButton, 'x', true, false},
        {splitButton, 's', true, false},     {mergeButton, 'm', true, false},
        {addPausesButton, 'z', true, false}, {clearPausesButton, 'Z', true, false},
        {configButton, 'O', true, false},    {imagesButton, '*', true, true},
        {settingsButton, '&', true, true},   {envelopeToggle, 'L', false, false},
        {velocityToggle, 'V', false, false}, {noteToggle, 'N', false, false},
        {trackToggle, 'K', false, false},    {soloToggle, 'o', false, false},
        {muteToggle, 'u', false, false},     {reverseToggle, 'b', false, false},
    };
    for (const KeyWidget& k : table) {
        if (k.widget != w)
            continue;
        // A button raises an event on both press and release; only the press (value true) sends
        // the key, and the release is still claimed as handled.
        if (k.button && !static_cast<ofxUILabelButton*>(w)->getValue())
            return true;
        app->keyPressed(k.key);
        if (k.hide)
            toggleVisible();
        return true;
    }
    return false;
}

bool Gui::setSliderValue(ofxUIWidget* w) {
    struct SliderValue {
        ofxUIMinimalSlider* slider;
        int id;
        bool perMelody, whole;
    };
    const SliderValue table[] = {
        {tickSlider, tickId, false, true},      {bpmSlider, bpmId, false, true},
        {alphaSlider, alphaId, false, true},    {echoSlider, echoId, true, true},
        {volumeSlider, volumeId, true, true},   {dynamicSlider, dynamicId, true, false},
        {qualitySlider, qualityId, true, true}, {durationSlider, legatoId, true, false},
        {drumSlider, drumCountId, true, true},
    };
    for (const SliderValue& s : table) {
        if (s.slider != w)
            continue;
        // For whole settings the value is then rounded; e.g. 59.6 becomes 60 and 59.4 stays 59.
        float x = s.slider->getValue();
        // A half rounds up.
        if (s.whole)
            x = std::floor(x + 0.5f);
        // Global settings go to melody id -1. Per-melody ones need a current melody and are
        // dropped, yet claimed as handled, when there is none.
        std::optional<int> melodyId = s.perMelody ? currentMelodyId() : std::optional<int>(-1);
        if (!melodyId)
            return true;
        app->setValue(s.id, x, *melodyId, true);
        // The drum count changes what the playing panel lists, so it is rebuilt at once.
        if (s.slider == drumSlider)
            updatePlaying();
        return true;
    }
    return false;
}

void Gui::chooseEntry(ofxUIToggle* entry) {
    // Choosing an entry also turns the previous one off; only the entry being turned on acts.
    if (!entry->getValue())
        return;
    auto* list = static_cast<ofxUIRadio*>(entry->getParent());
    const std::string& name = entry->getName();
    int number = 0;
    // Entries that begin with a number (e.g. "3 Snare" reads 3) carry the index or id used below;
    // others leave numbered false.
    bool numbered = std::sscanf(name.c_str(), "%d", &number) == 1;
    if (list == deviceRadio) {
        // Sent as global (melody id -1), then a refresh is asked for with the playing panel
        // rebuilt.
        app->setStrValue(deviceId, name, -1, true);
        updateGui(true);
    } else if (list == instrumentsRadio) {
        // The string holds 17 keys, so the index checks below let folders 10 to 16 through; e.g.
        // folder 12 presses 'C'.
        static const std::string channelKeys = "0123456789ABCDEFG";
        if (list->getName() == "SAMPLES" && numbered && number > 9 &&
            number < static_cast<int>(channelKeys.size())) {
            // Folders 10 to 16 are chosen by the channel keys A to G, which also set the drum
            // mode as they do from the keyboard.
            app->keyPressed(channelKeys[static_cast<size_t>(number)]);
        } else if (list->getName() == "SAMPLES" && numbered && number > 9) {
            // A folder past the channel keys: its channel is set as the keys set theirs, after
            // a channel key has left drum mode (a drumming melody would stay on folder 10).
            std::optional<int> melodyId;
            bool drumMode = false;
            {
                AppLockGuard guard(&app->getAppLock());
                if (Melody* melody = app->getController().getCurrentMelody()) {
                    melodyId = melody->id;
                    drumMode = melody->drumMode;
                }
            }
            if (!melodyId)
                return;
            if (drumMode)
                app->keyPressed(channelKeys[0]);
            // The channel is encoded as port * 256 + folder; e.g. port 1 and folder 20 give 276.
            app->setValue(channelId, static_cast<float>(MidiOut::selected * 256 + number),
                          *melodyId, true);
        } else if (!name.empty()) {
            // Any other entry presses the key of its first character.
            app->keyPressed(static_cast<unsigned char>(name[0]));
        }
    } else if (list == playingRadio || list == drummingRadio) {
        if (!numbered)
            return;
        // The chosen melody is marked in the other list as well, or that list is cleared when the
        // melody is not in it.
        app->select(number);
        updateGui(false);
        activateRadioById(list == playingRadio ? drummingRadio : playingRadio, number);
    } else if (list == destinationRadio || list == chordRadio || list == drumsRadio) {
        std::optional<int> melodyId = currentMelodyId();
        if (!melodyId)
            return;
        if (list == destinationRadio) {
            app->setStrValue(destId, name, *melodyId, true);
        } else if (list == chordRadio) {
            app->setStrValue(chordId, name, *melodyId, true);
            // The echo slider is shown only while the chord is "None".
            echoSlider->setVisible(name == "None");
        } else if (numbered) {
            // Entries count from 1 and drum types from 0: entry "3 ..." sets drum type 2.
            app->setValue(drumTypeId, static_cast<float>(number - 1), *melodyId, true);
            updatePlaying();
        }
    } else {
        // A choice in any other list is only written to standard output.
        std::cout << name << "\t value3: 1" << std::endl;
    }
}

std::optional<int> Gui::currentMelodyId() {
    // appLock is held only while the id is read; the melody pointer is not kept past it.
    AppLockGuard guard(&app->getAppLock());
    Melody* melody = app->getController().getCurrentMelody();
    return melody ? std::optional<int>(melody->id) : std::nullopt;
}

void Gui::activateRadioById(ofxUIRadio* list, int id) {
    if (!list)
        return;
    for (ofxUIToggle* entry : list->getToggles()) {
        int number;
        // sscanf reads the leading number only, so an entry "12*" for the solo melody still
        // matches id 12.
        if (std::sscanf(entry->getName().c_str(), "%d", &number) == 1 && number == id) {
            list->activateToggle(entry->getName());
            return;
        }
    }
    // With no match, activating an empty name leaves no entry marked.
    list->activateToggle("");
}

void Gui::updateInstruments(Melody* melody) {
    // A second request before the next frame replaces the first melody id, so only the latest is
    // shown.
    std::lock_guard<std::mutex> guard(requestLock);
    instrumentsRequested = true;
    instrumentsMelody = melody ? std::optional<int>(melody->id) : std::nullopt;
}

bool Gui::applyUpdate() {
    // The instruments request is copied and cleared under requestLock, and the panel is built
    // after the lock is released, so other threads can add requests meanwhile.
    applyPanelRequests();
    bool instruments;
    std::optional<int> melodyId;
    {
        std::lock_guard<std::mutex> guard(requestLock);
        instruments = std::exchange(instrumentsRequested, false);
        melodyId = instrumentsMelody;
    }
    if (instruments)
        showInstruments(melodyId);
    // All refresh requests since the last frame are taken at once; their bits are ORed, so a plain
    // and a withPlaying request in one frame give a single refresh that rebuilds the playing
    // panel.
    int request = requested.exchange(0);
    if (request != 0)
        refresh((request & withPlaying) != 0);
    // True when anything was carried out, instruments panel or refresh.
    return instruments || request != 0;
}
