#pragma once

#include "platform/ofxIniSettings.h"
#include "platform/ofxUICanvas.h"
#include "platform/ofxUISuperCanvas.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class GuiApp;
class Replicator;
class Melody;

// The on-screen control panels: a second keyboard whose buttons and toggles press key
// commands, and whose sliders and lists set values. The gear panel's toggle shows and hides
// the main panels (melody, sound, drums and global). The window draws the panels and hands
// them the mouse; the program never draws them.
//
// Threads: updateGui and updateInstruments may be called from any thread (the MIDI input
// thread among them) and only note the request; the frame update on the main thread carries
// it out (applyUpdate). requestLock guards the requested melody id; requested is atomic.
// toggleVisible, toggleNetwork, assignRoute, showImageDir and showMeloDir, called on another
// thread (a key of the MIDI key mapper), only note the request in atomics for the next frame.
// Everything else, the panels and their widgets included: main thread only, so drawing them
// takes no lock. A refresh copies what it shows of the melodies and the program under appLock
// and changes or rebuilds the widgets after releasing it.
class Gui {
public:
    Gui() = default;
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Builds the panels; the main panels start hidden. The settings are not read.
    void init(GuiApp* owner, ofxIniSettings& settings);
    // Asks for the instruments panel of the melody's destination at the next frame (MIDI
    // channels or sample folders; none for another destination). The melody is noted by its
    // id, so a melody deleted before that frame is not shown.
    void updateInstruments(Melody* melody);
    void showGear(bool shown);
    // Asks for a refresh of the panels from the current melody and the program at the next
    // frame; rebuildPlaying: the playing panel is rebuilt as well.
    void updateGui(bool rebuildPlaying) {
        requested.fetch_or(rebuildPlaying ? withPlaying : plain);
    }
    // Main thread: the refreshes asked for since the last frame; true when there was one.
    bool applyUpdate();
    // Shows or hides the main panels together; refreshes them when shown after a refresh
    // was missed while they were hidden. From another thread: at the next frame.
    void toggleVisible();
    // True when the window point lies on a shown main panel, file picker or network panel
    // ('W', 'Q'), which then takes the click: it is no click on the picture. The gear panel
    // does not count.
    bool isHit(float x, float y) const;
    // True while the melody panel is shown.
    bool isMelodyPanelVisible() const;
    // Show the settings picker and the images picker, when they exist.
    void showMeloDir();
    void showImageDir();
    // Opens the panel of live control nodes; choosing one sends the route of the melody that
    // is current then, whatever melodyId says. Without such a node only a notice. Always true.
    bool assignRoute(int melodyId, Replicator& replicator);
    // Opens the network panel, a snapshot of this node and its peers, or closes it when open.
    // It opens only when a live control node is known; otherwise a notice.
    void toggleNetwork(Replicator& replicator);
    // Fills a file picker: a spacer, the title and the sorted names of the folder's files (a
    // path relative to the data folder) that have the extension and begin with the prefix, as
    // a list named by the title, then a spacer and "CANCEL". Null, with only the spacer and
    // the title added, when no file matches.
    ofxUIRadio* addFilesRadio(ofxUICanvas* panel, const std::string& folder,
                              const std::string& title, const std::string& extension,
                              const std::string& prefix);

    // The change listener of the panels: buttons and toggles press their keys, sliders and
    // lists set values.
    void guiEvent(ofxUIEventArgs& event);
    // The change listener of the file pickers.
    void guiDirEvent(ofxUIEventArgs& event);
    // Marks the entry of the list whose text begins with the melody id; unmarks the list when
    // none does. Nothing for a null list.
    static void activateRadioById(ofxUIRadio* list, int id);

    std::unique_ptr<ofxUICanvas> gearCanvas;
    ofxUIImageToggle* gearToggle = nullptr;
    std::unique_ptr<ofxUICanvas> melodyCanvas;
    std::unique_ptr<ofxUICanvas> soundCanvas;
    std::unique_ptr<ofxUICanvas> instrumentsCanvas;
    std::unique_ptr<ofxUICanvas> drumsCanvas;
    std::unique_ptr<ofxUICanvas> globalCanvas;
    std::unique_ptr<ofxUICanvas> playingCanvas;
    std::unique_ptr<ofxUICanvas> imagesCanvas;
    std::unique_ptr<ofxUICanvas> settingsCanvas;
    ofxUILabel* melodyLabel = nullptr;
    ofxUILabelToggle* playToggle = nullptr;
    ofxUILabelToggle *envelopeToggle = nullptr, *velocityToggle = nullptr, *noteToggle = nullptr,
                     *trackToggle = nullptr;
    ofxUILabelToggle *reverseToggle = nullptr, *muteToggle = nullptr, *soloToggle = nullptr;
    ofxUILabelButton *reduceButton = nullptr, *extremeButton = nullptr, *mergeButton = nullptr,
                     *splitButton = nullptr, *addPausesButton = nullptr,
                     *clearPausesButton = nullptr, *restoreButton = nullptr,
                     *assignButton = nullptr;
    ofxUIMinimalSlider *drumSlider = nullptr, *echoSlider = nullptr, *volumeSlider = nullptr,
                       *dynamicSlider = nullptr, *durationSlider = nullptr,
                       *qualitySlider = nullptr;
    ofxUIRadio* destinationRadio = nullptr;
    ofxUIRadio* instrumentsRadio = nullptr;
    ofxUIRadio* chordRadio = nullptr;
    ofxUIRadio* drumsRadio = nullptr;
    ofxUILabelToggle* pauseToggle = nullptr;
    ofxUIMinimalSlider *tickSlider = nullptr, *bpmSlider = nullptr, *alphaSlider = nullptr;
    ofxUIRadio* deviceRadio = nullptr;
    ofxUIRadio *playingRadio = nullptr, *drummingRadio = nullptr;
    ofxUILabelButton* configButton = nullptr;
    ofxUILabelButton* imagesButton = nullptr;
    ofxUILabelButton* settingsButton = nullptr;
    ofxUIRadio *imagesRadio = nullptr, *settingsRadio = nullptr;
    std::unique_ptr<ofxUISuperCanvas> networkCanvas;
    std::unique_ptr<ofxUISuperCanvas> routeCanvas;
    GuiApp* app = nullptr;
    // Width of the wide spacers.
    int spacerWidth = 192;
    // A refresh was asked for while the melody panel was hidden (or before it existed).
    bool dirty = true;

private:
    static constexpr int plain = 1;
    static constexpr int withPlaying = 2;
    // What a refresh shows, copied under appLock.
    struct Shown;
    // The playing panel's entries, copied under appLock.
    struct PlayingLists;
    static constexpr float panelWidth = 200;
    static constexpr float sliderWidth = 150;

    void addMelodyPanel(float height);
    void addSoundPanel(float height);
    void addDrumsPanel(float height);
    void addGlobalPanel(float height);
    // The event's widget is a button or toggle that presses a key; true when it was one.
    bool pressKeyOf(ofxUIWidget* widget);
    bool setSliderValue(ofxUIWidget* widget);
    void chooseEntry(ofxUIToggle* entry);
    // The current melody's id; none when the collection has no current melody.
    std::optional<int> currentMelodyId();
    ofxUIMinimalSlider* addSlider(ofxUICanvas& panel, const std::string& name, float min, float max,
                                  float value, int decimals);
    // The main panels that exist, in the order they are shown and hidden.
    std::vector<ofxUICanvas*> mainPanels() const;
    // Brings the widgets up to date with the program; only marks them dirty while the melody
    // panel is hidden or not yet made.
    void refresh(bool rebuildPlaying);
    Shown readShown();
    void showMelody(const Shown& shown);
    void showProgram(const Shown& shown);
    // Sets the toggle and its caption, the first caption when on.
    static void setToggle(ofxUILabelToggle* toggle, bool on, const char* whenOn,
                          const char* whenOff);
    // Marks the entry of the channel number, or none when it is on another port.
    void markInstrument(int channel);
    // Rebuilds the instruments panel for the destination of the melody with that id.
    void showInstruments(std::optional<int> melodyId);
    // The entries of the instruments list and its title; no title for a destination without.
    std::string instrumentEntries(std::optional<int> melodyId, std::vector<std::string>& entries);
    // The playing panel: a list of the playing or marked melodies and one of the drumming
    // ones, each entry the melody's id, "*" for the solo melody and its instrument or drum.
    void updatePlaying();
    PlayingLists readPlayingLists();
    // A dynamic panel right below the other one, as tall as the window to begin with.
    std::unique_ptr<ofxUICanvas> makePanelBelow(const ofxUICanvas& above);
    // Shrinks the panel, shows it with the melody panel and hands its changes to guiEvent.
    void finishPanel(ofxUICanvas& panel);
    // Drops the panel and its change listener.
    void dropPanel(std::unique_ptr<ofxUICanvas>& panel);
    // The file pickers and their buttons on the global panel.
    void addPickers(float height);
    // Shows the picker above the plain panels, also those built after it.
    void showPicker(ofxUICanvas& picker);
    // The reactions of the network and route-target panels; false for another widget.
    bool networkEvent(ofxUIWidget& widget);
    // Main thread: carries out the panel requests other threads noted.
    void applyPanelRequests();
    bool onMainThread() const { return std::this_thread::get_id() == mainThread; }
    // A list whose entries show their texts made safe to print, named by the texts themselves.
    static ofxUIRadio* addTextList(ofxUICanvas& panel, const std::string& name,
                                   const std::vector<std::string>& texts, ofxUIFontSize size);
    // "CANCEL", pressed, its caption centred.
    static ofxUILabelButton* addCancelButton(ofxUICanvas& panel);

    std::atomic<int> requested{0};
    std::mutex requestLock;
    bool instrumentsRequested = false;
    // The id of the melody asked for; none for a request without a melody.
    std::optional<int> instrumentsMelody;
    // The thread that made the Gui, the program's main thread.
    std::thread::id mainThread = std::this_thread::get_id();
    // Panel requests from other threads: main and network panel toggles, the route-target panel,
    // the images and settings pickers, and the replicator the network panels list.
    std::atomic<int> networkToggles{0}, visibleToggles{0};
    std::atomic<bool> routeAsked{false}, imagesAsked{false}, settingsAsked{false};
    std::atomic<Replicator*> requestReplicator{nullptr};
};
