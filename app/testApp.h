#pragma once

#include "app/AnalysedPicture.h"
#include "app/CommandQueue.h"
#include "app/FrameSnapshot.h"
#include "app/InfoString.h"
#include "app/MidiInputThread.h"
#include "app/MidiKeyMapper.h"
#include "app/PictureLayer.h"
#include "app/PictureLoad.h"
#include "engine/Analyzer.h"
#include "engine/CollectionApp.h"
#include "engine/Controller.h"
#include "engine/DrumKit.h"
#include "engine/Envelope.h"
#include "engine/MidiControl.h"
#include "engine/Panning.h"
#include "engine/PatternSet.h"
#include "gui/Gui.h"
#include "gui/GuiApp.h"
#include "gui/NoteLine.h"
#include "gui/TabMenu.h"
#include "platform/AppLockGuard.h"
#include "platform/Mutex.h"
#include "platform/ThreadSafety.h"
#include "platform/ofBaseApp.h"
#include "platform/ofImage.h"
#include "platform/ofRectangle.h"
#include "platform/ofTexture.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiIn.h"
#include "platform/ofxMidiListener.h"
#include "platform/ofxOscMessage.h"
#include "playback/AudioSampler.h"
#include "playback/DrumPlayer.h"
#include "playback/DrumTiming.h"
#include "playback/MidiOut.h"
#include "playback/MidiPlayer.h"
#include "playback/OscSender.h"
#include "playback/SerialSender.h"
#include "playback/ThroughNotes.h"
#include "remote/Commander.h"
#include "remote/CommanderApp.h"
#include "remote/Replicator.h"
#include "remote/ReplicatorApp.h"
#include "remote/ReportThrottle.h"
#include "remote/WebController.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The application object: owns every component and wires them together.
//
// Threads: the runner calls every callback on the main thread. Other threads reach the
// object through pointers: the timing threads take appLock for each step and read paused,
// beatPeriod, tick, baseTick, avar and tick2drum, which are atomic. The MIDI input thread runs
// newMidiMessage: it checks loading and midiQueued and queues under loadGate, and dispatches under
// appLock (keys of the MIDI key mapper included); what it changes outside the melodies is atomic or
// guards itself (info, commandQueue, throughNotes, the panel refresh request), or is the panning
// glide, which appLock guards. appLock also guards the melody list while the melodies of a picture
// are made or the frame copies what it draws of the melodies (it draws without the lock). Inside
// loadGate only the command queue's mutex is taken. Once set up, a picture is read and analysed
// on pictureLoad's thread, which has picture and the analyser's working pictures to itself
// until the frame update takes its result.
class testApp : public ofBaseApp,
                public ofxMidiListener,
                public CollectionApp,
                public DrumTiming,
                public CommanderApp,
                public ReplicatorApp,
                public GuiApp {
public:
    // Longest image name the program accepts; a longer one is refused, never cut.
    static constexpr size_t maxImageName = 255;
    // The tick's range in ms, whatever sets it; a value outside is ignored.
    static constexpr int minTick = 1;
    static constexpr int maxTick = 60000;
    // The tempo the value interface and the keys take.
    static constexpr int maxBpm = 60000;
    // Display modes 0 ... lastDisplayMode ('!'; the last only with "aspect").
    static constexpr int lastDisplayMode = 3;
    // The opacity of the trails, 0 ... maxAlpha.
    static constexpr int maxAlpha = 255;

    explicit testApp(const char* imageArgument);
    // Stops the MIDI input first, while everything it reaches still exists.
    ~testApp() override;

    void setup() override;
    void update() override;
    void draw() override;
    void exit() override;
    void windowResized(int w, int h) override;
    // A key from any source but the window's keyboard: counts as unshifted.
    void keyPressed(int key) override;
    // A key from the window's keyboard, with the Shift state of its own event.
    void keyPressed(ofKeyEventArgs& args) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;
    // One message of a MIDI input port (any thread), a peer or the command file: played
    // through the current melody, or steering tempo, melodies, envelope, panning and rules.
    void newMidiMessage(ofxMidiMessage& message) override;
    // One OSC command from a peer or a controller, on the main thread: applied like the local
    // action, never mirrored back, with a notice on the info line. False for an address that
    // is no command, which is written to standard output at most once a second.
    bool newOscMessage(ofxOscMessage& msg) override;
    static constexpr int unknownOscReportEveryMs = 1000;

    // Begins the closing phase: the timing threads end and the scheduler plays out its notes
    // until closingTime. Joins the timing threads, so the caller must not hold appLock.
    void startClosing();
    // Asks for the closing from any caller, also one holding appLock: the next frame update
    // (which holds no lock) begins it.
    void requestClosing();

    // The value interface: every numbered setting changes through these. A negative melody
    // id means the current melody. A value its target cannot hold is ignored with a line on
    // standard output. The call goes to the peers when broadcast asks and is always recorded.
    void setValue(int id, float x, int melodyId, bool broadcast) override;
    void setStrValue(int id, std::string text, int melodyId, bool broadcast) override;
    // The step changes of the function keys, clamped to their ranges.
    void adjustVolume(Melody* melody, int delta, bool broadcast);
    void adjustTick(int delta, bool broadcast);
    void adjustPeriod(int delta, bool broadcast);
    void select(int melodyId) override;
    // Replays a click on the image point x, y.
    void goTo(float x, float y) override;
    // False for the keys peers and the command file may not press.
    bool isAllowed(int key) override;
    // Writes a fresh routes file and "tconfig.ini", what a remote-control node needs to know
    // of this instance, and shows on the info line whether it was saved; with no "oscListen"
    // port it refuses and writes nothing. Main thread; the caller must not hold appLock.
    void saveTecConfig();
    // Sends the current melody's route, its outline points, to the peer at nodeAddress.
    void sendCurrentRouteTo(const char* nodeAddress) override;

    // A picture or tuning that cannot be loaded ends the program. Once set up, the picture is
    // read and analysed in the background while the frames go on (`loading` is set meanwhile);
    // a later frame update makes its melodies.
    void loadImage(const std::string& name, bool broadcast) override;
    void loadScale(const std::string& name, bool broadcast) override;
    // The same for a name from the network, which only names a picture of the data folder or a
    // tuning of the working folder; not passed on. A file that is refused or cannot be loaded,
    // or a picture without shapes, leaves the picture and the tuning in force. The picture is
    // loaded like loadImage's: false when its name is refused at once, else finished is called
    // on the main thread with whether it was loaded, once its read has ended.
    bool loadRemoteImage(const std::string& name, std::function<void(bool loaded)> finished);
    bool loadRemoteScale(const std::string& name);
    // The picture or tuning a melodies file names, passed on to the peers. False, with the
    // picture and the tuning in use kept, when it cannot be loaded or has no shapes.
    bool loadFileImage(const std::string& name) override;
    bool loadFileScale(const std::string& name) override;
    // Whether loadFileImage would load the picture; changes nothing.
    bool canOpenImage(const std::string& name) override;
    void loadStoredMelodies(const std::string& name) override;
    // While a picture loads the window keeps its key and mouse events, and the command file,
    // the queued commands and the OSC commands wait, as they would behind a busy main thread.
    bool holdsInput() const override { return loading; }
    bool isLoading() const override { return loading; }
    // The way out (Esc, and Enter in the exit prompt) does not wait for a picture to load.
    bool takesKeyAtOnce(int key) const override;
    // The window's close button closes as Enter in the exit prompt does.
    bool windowClosed() override;

    // The parts of the program the collection, the panels, the command file and the replicator
    // reach through their views of the application.
    RecursiveMutex& getAppLock() override { return appLock; }
    void publishInfo(const std::string& text, ofColor color, int ms) override {
        info.publish(text, color, ms);
    }
    void publishActivity(const std::string& text, ofColor color, int ms) override {
        info.publishActivity(text, color, ms);
    }
    int getMouseX() const override { return mouseX; }
    int getMouseY() const override { return mouseY; }
    void updateInstruments(Melody* melody) override { gui.updateInstruments(melody); }
    void updateGui(bool rebuildPlaying) override { gui.updateGui(rebuildPlaying); }
    Controller& getController() override { return controller; }
    DrumKit& getDrumKit() override { return drumKit; }
    Analyzer& getAnalyzer() override { return analyzer; }
    MidiOut& getMidiOut() override { return midiOut; }
    AudioSampler& getSampler() override { return sampler; }
    std::string getImageName() const override { return imageName; }
    bool isPaused() const override { return paused; }
    int getBpm() const override { return bpm; }
    int getBaseTick() const override { return baseTick; }
    int getAlpha() const override { return alpha; }

    // The window rectangle the picture is drawn into.
    ofRectangle getImageRect();
    // The same for a window and picture of the given sizes: with keepAspect, the picture's
    // shape centred in the window; else the window below the status lines (all of it once
    // closing).
    static ofRectangle imageRect(float windowW, float windowH, int imageW, int imageH,
                                 bool keepAspect, bool closing);
    // "/te/start" and "/te/stop" with the image name, to the OSC targets.
    void startOsc(const std::string& name);
    void stopOsc(const std::string& name);

    // Step n of the tick's slow swing: tick = baseTick plus avar percent of it times a sine
    // that takes pvar / baseTick steps for a full turn. With pvar 0 or below tick is baseTick.
    void updatePeriod(int n);
    // The drum timing offset in ms, 0..2 * tick2drum in step with the tick's swing; 0 while
    // nothing swings.
    float getDrumOffset() override;
    // Where the drum cycle stands, 0..127, for its dot under the picture: the slot of the
    // present moment on the beat, or while paused the slot the drums stopped at (the kit's
    // own position moves only when a hit fires). Caller holds appLock.
    int drumDotPosition();

    Gui gui;
    ofxIniSettings settings;
    int lastTickTime = 0;
    // The tempo and its swing, read by the timing threads while the main thread (keys, value
    // interface, frame update) and the MIDI input thread change them.
    std::atomic<int> tick{0};
    std::atomic<int> baseTick{0};
    std::atomic<int> beatPeriod{0};
    std::atomic<int> bpm{0};
    std::atomic<int> avar{0};
    std::atomic<int> pvar{0};
    std::atomic<float> tick2drum{0};
    int tickCount = 0;
    int lastClickTime = 0;
    int doubleClickTime = 500;
    float lastMouseX = 0, lastMouseY = 0;
    MidiOut midiOut;
    ofxMidiIn midiIn[8];
    MidiControl bpmControl;
    MidiControl tickControl;
    MidiKeyMapper keyMapper;
    OscSender oscSender;
    SerialSender serialSender;
    AudioSampler sampler;
    WebController webController;
    Replicator replicator;
    std::vector<int> ignoredKeys;
    bool showLines = false;
    std::atomic<bool> paused{false};
    std::atomic<bool> showInstruments{false};
    // True while a new picture is read and its melodies made: once set up, from loadImage until
    // the frame update that makes the melodies. Changed under loadGate.
    std::atomic<bool> loading{false};
    // True from the first MIDI message queued while loading until the frame update has run
    // every queued command: live MIDI input is queued meanwhile too, so that it cannot overtake
    // them. Guarded by loadGate.
    bool midiQueued = false;
    std::mutex loadGate;
    int displayMode = 0;
    int exitPromptTime = 0;
    int alpha = 0;
    bool aspect = false;
    ofTexture trails;
    // The ground, picture and outlines of the frames that do not blend; main thread only.
    PictureLayer pictureLayer;
    Analyzer analyzer;
    Controller controller;
    Envelope envelope;
    PatternSet patterns;
    TabMenu tabMenu;
    ofImage image;
    // The picture file read last with its shapes, installed into image when loaded.
    AnalysedPicture picture{image};
    // Reads a picture in the background; declared after what it reads into, so that it is
    // stopped and joined before they go.
    PictureLoad pictureLoad{picture, analyzer};
    NoteLine noteLine;
    std::atomic<int> synthValue{0};
    MidiControl synthControls[8];
    RecursiveMutex appLock;
    Commander commander;
    // Where mirrored and recorded actions go; a test may put recording fakes here.
    Replicator* mirror = &replicator;
    Commander* recorder = &commander;
    CommandQueue commandQueue;
    DrumKit drumKit;
    const char* modeLabel = nullptr;
    int closingTime = 0;
    std::string imageName;
    InfoString info;
    // Set by requestClosing; read and cleared by the frame update.
    std::atomic<bool> closingRequested{false};
    // The notes played through from MIDI input not yet ended: each note-off goes where its
    // note-on went, and the exit hook ends those still held.
    ThroughNotes throughNotes;
    // Where the opened input ports hand their messages; it calls newMidiMessage. Declared
    // after every member the dispatch reaches, so it is destroyed (and its thread joined)
    // before any of them.
    MidiInputThread midiInput;

private:
    // The key handling; shift only for a key of the window's keyboard with Shift held.
    void handleKey(int key, bool shift);
    void mirrorKey(int key, Melody* melody);
    // The actions of keys the application handles itself; false for the keys it passes on.
    bool runKey(int key, Melody* melody, bool fromPeer, bool instrumentsShown);
    void enterKey();
    void escapeKey();
    void nextDisplayMode();
    void copyMelody(Melody* melody);
    void togglePause(bool allNotesOff);
    void saveMelodies();
    void nextMidiPort(bool fromPeer);
    void passKeyOn(int key, bool fromPeer);
    // The right button: the picture's colour at the window point becomes the current
    // melody's synthesiser envelope.
    void sampleColour(int x, int y, float sx, float sy);
    void reportKey(int key, Melody* melody, bool fromPeer);
    // Reports a value the application changed itself: to the peers unless it came from one,
    // always to the recorder.
    void reportValue(int id, float x, int melodyId, bool toPeers);
    void reportStrValue(int id, const std::string& text, int melodyId, bool toPeers);
    bool applyValue(int id, float x, Melody* melody);
    void applyStrValue(int id, const std::string& text, Melody* melody);
    Melody* resolveMelody(int melodyId);
    // The loads from a path: false with nothing changed when the file is no picture (tuning).
    bool openImage(const std::string& name, const std::string& path, bool broadcast);
    // A picture read in the background, and what its load does once the read has ended.
    struct ImageRequest {
        std::string name;
        bool broadcast = false;
        // Taken only when it has shapes; else the picture in use stays.
        bool needsShapes = false;
        // Called with whether the picture was loaded.
        std::function<void(bool loaded)> finished;
    };
    // Sets loading and begins reading the picture in the background; false, with nothing
    // changed, while another is read.
    bool beginImage(ImageRequest request, const std::string& path);
    // Once the background read has ended: makes the melodies of the picture, or leaves the
    // picture in use, then clears loading and calls the request's finished.
    void finishImage();
    // Makes the picture read last the one in force, with its melodies; loading is set, and
    // cleared once the melodies are in.
    void useImage(const std::string& name, bool broadcast);
    void setLoading(bool on);
    // "Cannot load" and the name, with why when the picture was refused (too large...).
    std::string cannotLoadImage(const std::string& name) const;
    // Loads the picture only when it has shapes.
    bool openTriedImage(const std::string& name, const std::string& path, bool broadcast);
    // Whether openImage would take the picture and find shapes in it; reads it into picture,
    // where openImage finds it, and changes nothing else.
    bool hasShapes(const std::string& name, const std::string& path);
    bool openScale(const std::string& name, bool broadcast);

    // What a control change leaves to do once appLock is released.
    struct ControlOutcome {
        bool refresh = false;
        int valueId = 0; // a value to report, 0 for none
        float value = 0;
        int melodyId = -1;
    };
    // A message the dispatch can hold: channel, pitch, velocity and value in their ranges.
    static bool isInRange(const ofxMidiMessage& message);
    // While an image is analysed, and for live input until what was queued then has run: the
    // message as a queued text command; true when it was.
    bool queueWhileLoading(const ofxMidiMessage& message);
    // Plays a note message (a note-on, or a note-off of any form) through: a note-on through
    // melody on the channel number through, a note-off where its note-on went, or else through
    // melody too. Returns the channel number the note went to. The caller holds appLock.
    int playThrough(const ofxMidiMessage& message, Melody* melody, int through) REQUIRES(appLock);
    // The chain of handlers of a control change; the caller holds appLock (through
    // AppLockGuard, so the chain's console lines wait until it is released).
    ControlOutcome controlChange(ofxMidiMessage& message, Melody* melody, int through)
        REQUIRES(appLock);

    // The lines of "tconfig.ini", naming routesName as the routes file.
    std::string tecConfigText(const std::string& routesName, int oscPort);

    void setupTitle();
    // Detaches the input ports and joins the MIDI input thread; messages still queued are
    // dropped.
    void stopMidiInput();
    // Opens the configured MIDI inputs; the number opened.
    int openMidiInputs();
    // Copies what the frame shows of the melodies and the status lines, under appLock.
    void copyFrame(const MelodyFrame::View& view, bool paused) EXCLUDES(appLock);
    // Where and how this frame draws the melodies: the picture's rectangle r, the window
    // height h, the beat at this moment of the period.
    MelodyFrame::View melodyView(const ofRectangle& r, int h, bool dark, int period);
    // The picture into r in the current colour, and the status lines' band over it at
    // fadeAlpha unless closing; w is the window width.
    void drawPicture(const ofRectangle& r, int w, int fadeAlpha);
    void drawInstruments();

    // The frame's copy of what it draws; main thread only.
    FrameSnapshot frame;
    // Main thread: the picture being read in the background, and whether setup has ended
    // (until then a picture is loaded at once).
    ImageRequest pendingImage;
    bool setUp = false;
    // Lines about OSC addresses that are no command; main thread only.
    ReportThrottle unknownOscReports{unknownOscReportEveryMs};
};

// False for the keys that are never mirrored to the peers as keys.
bool isKeyTransmitted(int key);
// Esc and Enter close the program: they act only on the instance whose performer pressed
// them, never sent to the peers nor taken from them.
bool isLocalOnlyKey(int key);

// Prints the message and "Press any key.", waits for a key (or the end of input) and ends
// the process with status 2 through the exit hook. The caller must not hold appLock: the exit
// hook waits for the timing threads, which take it.
[[noreturn]] void errorExit(const std::string& message);

extern MidiPlayer* mp;
extern DrumPlayer* dp;
