#include "testApp.h"

#include "app/InfoLineLayout.h"
#include "app/MouseGesture.h"
#include "app/RemoteFile.h"
#include "engine/Chord.h"
#include "engine/Conditions.h"
#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "engine/Scale.h"
#include "platform/ofAppRunner.h"
#include "platform/ofClock.h"
#include "platform/ofConsole.h"
#include "platform/ofFileUtils.h"
#include "platform/ofGraphics.h"
#include "platform/ofMath.h"
#include "platform/ofUtils.h"
#include "platform/ofxOscMessage.h"
#include "playback/AllThreads.h"
#include "playback/DrumPlayer.h"
#include "playback/MidiPlayer.h"
#include "playback/NoteMaster.h"

#include <Poco/Net/Net.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

MidiPlayer* mp = nullptr;
DrumPlayer* dp = nullptr;

testApp::testApp(const char* imageArgument) : imageName(imageArgument ? imageArgument : "") {}

testApp::~testApp() {
    stopMidiInput();
}

void testApp::stopMidiInput() {
    for (ofxMidiIn& input : midiIn)
        input.removeListener(&midiInput);
    midiInput.stop();
}

namespace {
constexpr int closingGraceMs = 10000;
constexpr int pictureLoadExitWaitMs = 300;
constexpr int sampleNoticeMs = 10000;
constexpr int maxMidiInputs = 8;

int nowMs() {
    return static_cast<int>(ofGetElapsedTimeMillis());
}

// A relative picture name that the working folder does not hold is taken from the data
// folder beside the program when that holds it.
std::string picturePath(const std::string& name) {
    std::error_code error;
    if (std::filesystem::path(name).is_absolute() || std::filesystem::exists(name, error))
        return name;
    std::string inData = ofToDataPath(name);
    return std::filesystem::exists(inData, error) ? inData : name;
}
} // namespace

void testApp::setup() {
    Poco::Net::initializeNetwork();
    mp = nullptr;
    closingTime = 0;
    if (!settings.load("config.ini"))
        ofExit(1);
    webController.init(settings);
    setupTitle();

    ofDisableArbTex();
    ofDisableTextureEdgeHack();
    ofEnableSmoothing();
    trails.allocate(ofGetScreenWidth() + 2, ofGetScreenHeight() + 2, GL_RGB);
    displayMode = 0;
    alpha = settings.get("alpha", 30, {0, maxAlpha});
    aspect = settings.get("aspect", false);

    bpm = settings.get("bpm", 60, {1, INT_MAX});
    // The tempo and tick controls' ranges also bound F6 ... F9, so a reversed one is refused.
    // Their default low end, 0, lies below any tempo or tick: the keys keep to those anyway.
    bpmControl.init(settings, "bpm", &bpm, {0, maxBpm});
    bpmControl.keepOrdered(settings);
    beatPeriod = 60000 / bpm;
    baseTick = settings.get("tick", 200, {minTick, maxTick});
    tickControl.init(settings, "tick", &baseTick, {0, maxTick});
    tickControl.keepOrdered(settings);
    tickControl.lowest = minTick;
    tickControl.highest = maxTick;
    tick = baseTick.load();

    envelope.init(settings);
    sampler.init(settings);
    // MIDI notes: a drum-mode step's chord is counted from its note.
    std::string drums = settings.getList("drumkit", "35,38,49,52", ", ", {0, 127});
    DrumKit::initDrums(drums);
    DrumKit::initMelos(settings.getList("drums", drums, ", ", {0, 127}));
    avar = settings.get("avar", 100);
    pvar = settings.get("pvar", 1000);
    tick2drum = settings.getIniFloat("tick2drum", "1.0");
    oscSender.init(settings);
    std::cout << "OSC setup done" << std::endl;
    replicator.init(this, settings);

    std::string startImage = settings.get("image", "image1.jpg");
    std::string generator = settings.get("generator", "gravity");
    if (generator == "all")
        Melody::gtype = 0;
    else if (generator == "vert")
        Melody::gtype = 1;
    else if (generator == "gravity")
        Melody::gtype = 2;
    analyzer.init(settings);
    controller.init(settings);
    loadImage(imageName.empty() ? startImage : imageName, true);
    controller.patterns = &patterns;
    tabMenu.controller = &controller;
    panning.init(settings, &oscSender);
    ofSetFrameRate(10);

    midiOut.init(settings);
    bool midiInputs = openMidiInputs() > 0;
    tickCount = 0;
    patterns.init(settings);
    static const char* const synthNames[8] = {"ampl",    "attack", "decay", "susl",
                                              "release", "fm",     "sense", "dynam"};
    for (int i = 0; i < 8; ++i)
        synthControls[i].init(settings, synthNames[i], &synthValue);
    commander.app = this;
    std::string play = settings.get("play", "");
    if (!play.empty())
        commander.openIn(play);
    std::string record = settings.get("record", "");
    if (!record.empty()) {
        commander.openOut(record);
        commander.image(imageName);
    }
    Chord::init(settings);
    loadScale(settings.get("scale", ""), true);

    paused = false;
    showInstruments = false;
    showLines = false;
    exitPromptTime = 0;
    lastTickTime = nowMs();
    mp = new MidiPlayer(&analyzer, &envelope, &controller, &appLock, &beatPeriod, &tick, &paused);
    mp->startThread(false, false);
    dp = new DrumPlayer(&drumKit, &envelope, &appLock, this, &beatPeriod, &paused);
    dp->startThread(false, false);

    gui.init(this, settings);
    gui.updateInstruments(controller.getCurrentMelody());
    for (const std::string& key :
         ofSplitString(settings.get("ignore", "103,42,38,81,9,87"), ",", true, true))
        ignoredKeys.push_back(ofToInt(key));
    commander.restored(controller.restoreMelodies(nullptr));
    Conditions::init(settings);
    // Shown last, so that no other notice of the start-up covers it.
    if (!sampler.problems.empty())
        info.publish(sampler.problems, ofColor::red, sampleNoticeMs);
    AllThreads::addThread(&master);
    ofSetEscapeQuitsApp(false);
    // What the ports received so far waited in the queue: the dispatch starts on a whole set-up.
    if (midiInputs)
        midiInput.start(this);
    setUp = true;
}

void testApp::setupTitle() {
    std::string title = "Tiskara Ensemble ";
    std::string suffix;
    modeLabel = nullptr;
    if (settings.get("discovery", "none") != "none") {
        modeLabel = "farnolde music groups";
        title = "Farnolde Music Groups ";
        suffix = " [" + Replicator::getThisIp() + "]";
    }
    serialSender.init(settings);
    if (serialSender.isOpen()) {
        modeLabel = "farnolde sound";
        title = "Farnolde Sound ";
    }
    std::cout << "TE " << __DATE__ << " " << __TIME__ << std::endl;
    ofSetWindowTitle(title + __DATE__ + suffix);
}

int testApp::openMidiInputs() {
    std::string wanted = settings.get("midiin", "nano");
    std::vector<std::string> ports = midiIn[0].getPortList();
    int opened = 0;
    for (size_t p = 0; p < ports.size(); ++p) {
        // The inputs are a fixed set; ports beyond it stay closed.
        if (ports[p].find(wanted) == std::string::npos || opened == maxMidiInputs) {
            std::cout << "Not using " << ports[p] << std::endl;
            continue;
        }
        std::cout << "Using " << ports[p] << std::endl;
        // A port's number counts in the listing of the input that opens it.
        ofxMidiIn& in = midiIn[opened];
        std::vector<std::string> own = in.getPortList();
        auto listed = std::find(own.begin(), own.end(), ports[p]);
        if (listed != own.end() && in.openPort(static_cast<int>(listed - own.begin())))
            in.addListener(&midiInput);
        ++opened;
    }
    if (opened > 0)
        keyMapper.init(settings, this);
    return opened;
}

void testApp::update() {
    int now = nowMs();
    if (closingTime != 0) {
        if (now > closingTime || master.getCount() == 0)
            ofExit(0);
        return;
    }
    if (closingRequested.exchange(false)) {
        startClosing();
        return;
    }
    if (panning.enabled) {
        AppLockGuard guard(&appLock);
        panning.update();
    }
    if (exitPromptTime != 0 && now > exitPromptTime)
        exitPromptTime = 0;
    if (pictureLoad.isDone())
        finishImage();
    if (!loading) {
        commander.act();
        // Each command is taken off the queue before it runs, so the MIDI input thread can
        // add while one runs. A picture that one begins to load holds the rest.
        std::string command;
        while (!loading && commandQueue.pop(command))
            commander.act(command);
        {
            std::lock_guard<std::mutex> gate(loadGate);
            if (commandQueue.empty())
                midiQueued = false;
        }
        commandQueue.reportDrops();
    }
    now = nowMs();
    if (now - lastTickTime > tick) {
        lastTickTime = now;
        updatePeriod(tickCount++);
    }
    if (!loading)
        replicator.invoke();
    gui.applyUpdate();
    ofBackground(ofColor::black);
    AllThreads::cleanUp();
}

void testApp::requestClosing() {
    closingRequested = true;
}

bool testApp::windowClosed() {
    requestClosing();
    return true;
}

void testApp::startClosing() {
    if (closingTime != 0)
        return;
    aspect = true;
    closingTime = nowMs() + closingGraceMs;
    stopOsc(imageName);
    delete mp;
    mp = nullptr;
    delete dp;
    dp = nullptr;
    gui.showGear(false);
    ofHideCursor();
    std::cout << "closing... " << std::endl;
}

void testApp::exit() {
    // Before anything else: its open connections would hold up the end of the process.
    webController.stop();
    // A picture still being read is not wanted any more, and the notes end now, not after it.
    pictureLoad.stopWithin(pictureLoadExitWaitMs);
    // Then, so no note comes through after the final note-offs below.
    stopMidiInput();
    // The input will not end the notes it holds now.
    throughNotes.endAll();
    // A fatal start-up ends before the timing threads exist: there is nothing to close, and
    // no image to announce the end of.
    if (closingTime == 0 && (mp || dp))
        startClosing();
    master.stopAll();
    // After the note-offs: a bend left by a tuning would detune the synth's next performance.
    midiOut.centreBends();
    AllThreads::stopAll();
    // Give the stopped threads a bounded time to end before the process does.
    for (int waited = 0; waited < 2000 && AllThreads::anyRunning(); waited += 10)
        ofSleepMillis(10);
    Poco::Net::uninitializeNetwork();
    std::cout << "bye" << std::endl;
}

void testApp::windowResized(int, int) {}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {}

void testApp::mouseDragged(int x, int y, int button) {
    int w = ofGetWidth(), h = ofGetHeight();
    // Dragging is off while the panels are shown, so that it cannot move a melody by mistake.
    if (w == 0 || h == 0 || gui.isMelodyPanelVisible())
        return;
    int melodyId;
    ofVec3f centre;
    {
        AppLockGuard lock(&appLock);
        Melody* melody = controller.getCurrentMelody();
        if (!melody)
            return;
        if (button != 0) {
            melody->moveTo(melody->origin);
            return;
        }
        ofVec3f moved = MouseGesture::dragCentre(melody->center, x - lastMouseX, y - lastMouseY,
                                                 image.getWidth(), image.getHeight(), w, h);
        lastMouseX = x;
        lastMouseY = y;
        melody->moveTo(moved);
        melodyId = melody->id;
        centre = melody->center;
    }
    reportValue(offsetId, centre.y, melodyId, true);
    reportValue(positionXId, centre.x, melodyId, true);
}

void testApp::mousePressed(int x, int y, int button) {
    int w = ofGetWidth(), h = ofGetHeight();
    if (w == 0 || h == 0 || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;
    lastMouseX = x;
    lastMouseY = y;
    // A replayed click picks its melody at its own point, not where the pointer is.
    mouseX = x;
    mouseY = y;
    int previous = lastClickTime;
    lastClickTime = nowMs();
    if (gui.isHit(x, y))
        return;
    // The picture is scaled onto the whole window.
    float sx = static_cast<float>(w) / image.getWidth();
    float sy = static_cast<float>(h) / image.getHeight();
    if (button != 0) {
        sampleColour(x, y, sx, sy);
        return;
    }
    if (!MouseGesture::isDoubleClick(lastClickTime, previous, doubleClickTime)) {
        controller.mouse(x, y, 0);
        mirror->goTo(x / sx, y / sy);
        recorder->goTo(x / sx, y / sy);
    } else {
        bool changed;
        int melodyId = -1;
        {
            AppLockGuard lock(&appLock);
            Melody* before = controller.getCurrentMelody();
            controller.mouseDbl(x, y, 0);
            Melody* after = controller.getCurrentMelody();
            changed = after && after != before;
            if (changed) {
                melodyId = after->id;
                gui.updateInstruments(after);
            }
        }
        if (changed) {
            mirror->select(melodyId);
            recorder->select(melodyId);
        }
    }
    gui.updateGui(true);
}

void testApp::sampleColour(int x, int y, float sx, float sy) {
    // Kept inside the picture also for a point on the window's far edge.
    int ix = std::clamp(static_cast<int>(x / sx), 0, image.getWidth() - 1);
    int iy = std::clamp(static_cast<int>(y / sy), 0, image.getHeight() - 1);
    std::cout << "sx=" << sx << " sy=" << sy << " x=" << ix << " y=" << iy << std::endl;
    std::array<int, 6> adsr = MouseGesture::colourEnvelope(image.getColor(ix, iy));
    std::cout << "r=" << adsr[1] / 10 << " g=" << adsr[2] / 10 << " b=" << adsr[4] / 10
              << " amp=" << adsr[0] << std::endl;
    AppLockGuard lock(&appLock);
    if (Melody* melody = controller.getCurrentMelody())
        melody->sendADSR(adsr[0], adsr[1], adsr[2], adsr[3], adsr[4], adsr[5]);
}

void testApp::mouseReleased(int, int, int) {
    lastClickTime = nowMs();
}

void testApp::loadImage(const std::string& name, bool broadcast) {
    if (name.empty())
        return;
    if (!setUp) {
        if (!openImage(name, picturePath(name), broadcast))
            errorExit(cannotLoadImage(name));
        return;
    }
    if (name.size() > maxImageName)
        errorExit("Cannot load " + name);
    beginImage({name, broadcast, false,
                [this, name](bool loaded) {
                    if (!loaded)
                        errorExit(cannotLoadImage(name));
                }},
               picturePath(name));
}

std::string testApp::cannotLoadImage(const std::string& name) const {
    const std::string& why = picture.refusal();
    return "Cannot load " + name + (why.empty() ? "" : ": " + why);
}

bool testApp::loadRemoteImage(const std::string& name, std::function<void(bool)> finished) {
    std::string path = remoteFilePath(ofToDataPath(""), name);
    if (path.empty() || name.size() > maxImageName)
        return false;
    return beginImage({name, false, true, std::move(finished)}, path);
}

bool testApp::loadFileImage(const std::string& name) {
    return !name.empty() && openTriedImage(name, picturePath(name), true);
}

bool testApp::canOpenImage(const std::string& name) {
    return !name.empty() && hasShapes(name, picturePath(name));
}

bool testApp::openTriedImage(const std::string& name, const std::string& path, bool broadcast) {
    // Tried first: the picture in use stays when the file is no picture, or one without
    // shapes to play, which would end the program.
    return hasShapes(name, path) && openImage(name, path, broadcast);
}

bool testApp::hasShapes(const std::string& name, const std::string& path) {
    return name.size() <= maxImageName && picture.read(path, analyzer) &&
           !picture.shapes().shapes.empty();
}

bool testApp::openImage(const std::string& name, const std::string& path, bool broadcast) {
    if (name.size() > maxImageName || !picture.read(path, analyzer))
        return false;
    setLoading(true);
    useImage(name, broadcast);
    return true;
}

bool testApp::beginImage(ImageRequest request, const std::string& path) {
    // Nothing that runs while a picture loads begins another load; should one try, the
    // picture being read stays the one that comes.
    if (pictureLoad.isBusy()) {
        std::cout << "ignored image " << request.name << ": another picture is loading"
                  << std::endl;
        return false;
    }
    pendingImage = std::move(request);
    // MIDI input that comes from here on is queued until the melodies are made.
    setLoading(true);
    pictureLoad.start(path);
    return true;
}

void testApp::finishImage() {
    bool read = pictureLoad.take();
    ImageRequest request = std::move(pendingImage);
    bool usable = read && (!request.needsShapes || !picture.shapes().shapes.empty());
    if (usable)
        useImage(request.name, request.broadcast);
    else
        setLoading(false);
    request.finished(usable);
}

void testApp::setLoading(bool on) {
    std::lock_guard<std::mutex> gate(loadGate);
    loading = on;
}

void testApp::useImage(const std::string& name, bool broadcast) {
    picture.install();
    std::cout << "image " << name << std::endl;
    info.publish("image: " + name, ofColor::gray, 2000);
    startOsc(name);
    {
        AppLockGuard lock(&appLock);
        int count = analyzer.makeMelodies(picture.shapes());
        if (count == 0) {
            // Nothing that other threads still use may go with the process: the drum kit and
            // the controller let go of the old melodies and playback stops first.
            drumKit.clear();
            controller.solo = nullptr;
            controller.melodies = nullptr;
            paused = true;
            lock.unlock();
            errorExit("FATAL: cannot find any melodies!");
        }
        info.publish("number of melodies: " + ofToString(count), ofColor::gray, 2000);
        drumKit.clear();
        analyzer.generate(&controller.duration);
        controller.melodies = &analyzer.melodies;
        controller.removedMelodies = &analyzer.removedMelodies;
        controller.current = analyzer.melodies.begin();
        controller.solo = nullptr;
        for (Melody* m : analyzer.melodies) {
            m->midiOut = &midiOut;
            m->osc = &oscSender;
            m->serial = &serialSender;
            m->audio = &sampler;
        }
        controller.setImage(&image, this);
    }
    setLoading(false);
    recorder->image(name);
    if (broadcast)
        replicator.image(name);
    imageName = name;
}

void testApp::loadScale(const std::string& name, bool broadcast) {
    if (!name.empty() && !openScale(name, broadcast))
        errorExit("Cannot load " + name);
}

bool testApp::loadRemoteScale(const std::string& name) {
    return !remoteFilePath(".", name).empty() && openScale(name, false);
}

bool testApp::loadFileScale(const std::string& name) {
    return !name.empty() && openScale(name, true);
}

bool testApp::openScale(const std::string& name, bool broadcast) {
    // The file is read before the lock is taken, so the timing threads never wait on it; the
    // melody player reads the tuning while it steps under the lock. A file that is no tuning
    // leaves the tuning in force. The caller reports a failure without the lock: the exit hook
    // that may follow waits for the timing threads, which take it.
    Scale::Tuning tuning = Scale::read(name.c_str(), ofConsoleOut());
    if (!tuning.valid)
        return false;
    {
        AppLockGuard guard(&appLock);
        Scale::install(tuning);
    }
    info.publish("scale: " + name, ofColor::gray, 2000);
    recorder->scale(name);
    if (broadcast)
        replicator.scale(name);
    return true;
}

void testApp::loadStoredMelodies(const std::string& name) {
    recorder->restored(controller.restoreMelodies(name.c_str()));
}

void testApp::startOsc(const std::string& name) {
    ofxOscMessage message;
    message.setAddress("/te/start");
    message.addStringArg(name);
    oscSender.sendMessage(message);
}

void testApp::stopOsc(const std::string& name) {
    ofxOscMessage message;
    message.setAddress("/te/stop");
    message.addStringArg(name);
    oscSender.sendMessage(message);
}

void errorExit(const std::string& message) {
    std::cout << message << std::endl;
    std::cout << "Press any key." << std::flush;
    ofConsoleReadChar();
    ofExit(2);
}

ofRectangle testApp::getImageRect() {
    return imageRect(static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()),
                     image.getWidth(), image.getHeight(), aspect, closingTime != 0);
}

ofRectangle testApp::imageRect(float w, float h, int imageW, int imageH, bool keepAspect,
                               bool closing) {
    if (keepAspect && w != 0 && h != 0 && imageH > 0) {
        float ratio = static_cast<float>(imageW) / imageH;
        float rw, rh;
        if (w / h > ratio) {
            rh = h - 2;
            rw = ratio * (h - 2);
        } else {
            rw = w - 2;
            rh = (w - 2) / ratio;
        }
        return ofRectangle((w - rw) * 0.5f, (h - rh) * 0.5f, rw, rh);
    }
    float top = closing ? 0.f : 40.f;
    return ofRectangle(0, top, w, h - top);
}

namespace {
// Texts wider than the window start at its left edge rather than off screen.
float textX(float x) {
    return std::max(0.f, x);
}

int textWidth(const std::string& text) {
    return InfoLineLayout::charWidth * static_cast<int>(text.size());
}

const char* const pausedText = "PAUSED - PRESS F5 TO CONTINUE";
} // namespace

MelodyFrame::View testApp::melodyView(const ofRectangle& r, int h, bool dark, int period) {
    int now = nowMs();
    float phase = period > 0 ? TWO_PI * (now % period) / period : 0;
    return {r.x,
            r.y,
            image.getWidth() > 0 ? r.width / image.getWidth() : 0,
            image.getHeight() > 0 ? r.height / image.getHeight() : 0,
            h / 20,
            displayMode,
            dark,
            std::sin(phase),
            std::cos(phase)};
}

void testApp::drawPicture(const ofRectangle& r, int w, int fadeAlpha) {
    image.draw(r.x, r.y, r.width, r.height);
    if (closingTime == 0) {
        ofSetColor(0, 0, 0, fadeAlpha);
        ofRect(0, 0, w, 38);
    }
}

void testApp::draw() {
    int w = ofGetWidth(), h = ofGetHeight();
    if (w < 10 || h < 10)
        return;
    // Values other threads share are read once for the whole frame.
    bool pausedNow = paused;
    bool panningOn = panning.enabled;
    ofRectangle r = getImageRect();
    ofPushStyle();
    bool panView = panningOn && closingTime == 0 && !loading;
    if (panView) {
        ofVec3f c = r.getCenter();
        float zoom = panning.scale;
        ofPushMatrix();
        ofTranslate(c.x - zoom * (panning.offsetX - 0.5f) * r.width,
                    c.y - zoom * (panning.offsetY - 0.5f) * r.height, 0);
        ofScale(zoom, zoom, 1);
        ofTranslate(-c.x, -c.y, 0);
    }
    bool dark = displayMode == 2 || displayMode == 3;
    bool closing = loading || closingTime != 0;
    // The trails show only through a blended picture: otherwise the opaque picture, or the
    // opaque black of the dark modes, covers them, and they are neither drawn nor kept.
    bool blending = displayMode != 0 && alpha != 0;
    int period = beatPeriod;
    MelodyFrame::View view = melodyView(r, h, dark, period);
    // The ground, the picture and the outlines are kept in a layer while nothing under them
    // changes from frame to frame: not under the blended trails, the dark modes' fading, or
    // the moving panning view.
    bool layered = false, copied = false;
    if (!closing && !dark && !blending && !panView) {
        copyFrame(view, pausedNow);
        copied = true;
        ofDisableAlphaBlending();
        ofFill();
        PictureLayer::Scene scene{w, h, r, image.getStamp(), displayMode, pausedNow};
        layered = pictureLayer.show(scene, frame.layerShapes(), [&] {
            ofSetColor(ofColor::black);
            ofRect(0, 0, w, h);
            ofSetColor(ofColor::white);
            drawPicture(r, w, 255);
            if (pausedNow) {
                ofSetColor(ofColor::white);
                ofDrawBitmapString(pausedText, 60, 10);
            }
            frame.drawLayerShapes();
        });
    }
    if (!layered) {
        ofFill();
        // The update clears the window, but not in the frames it skips (closing) or that the
        // window system asks to repeat.
        if (!dark && !ofIsFrameCleared()) {
            ofSetColor(ofColor::black);
            ofRect(0, 0, w, h);
        }
        ofSetColor(ofColor::white);
        if (displayMode == 3)
            ofRect(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
        int fadeAlpha = 255;
        if (blending) {
            ofEnableAlphaBlending();
            ofSetColor(255, 255, 255, alpha);
            fadeAlpha = alpha;
            trails.draw(r.x, r.y, r.width, r.height);
        } else {
            ofDisableAlphaBlending();
        }
        if (dark) {
            ofSetColor(0, 0, 0, fadeAlpha);
            ofRect(r.x, r.y, r.width, r.height);
            envelope.draw(r.x, r.y + r.height - 10, r.width, 10);
        } else {
            drawPicture(r, w, fadeAlpha);
        }
        if (closing) {
            ofSetColor(ofColor::white);
            std::string bye = settings.get("bye", "");
            ofDrawBitmapString(bye, textX((w - textWidth(bye)) / 2.f), h - 20);
            ofPopStyle();
            return;
        }
        if (pausedNow) {
            ofSetColor(ofColor::white);
            ofDrawBitmapString(pausedText, 60, 10);
        }
        if (!copied)
            copyFrame(view, pausedNow);
    }
    frame.drawMelodies(panView, layered);
    if (showLines)
        noteLine.draw();
    if (blending)
        ofDisableAlphaBlending();
    if (frame.anyDrumming && !dark) {
        ofSetColor(ofColor::white);
        ofCircle(r.x + frame.drumPosition / 128.f * r.width, h - 5, 3);
    }
    if (!dark)
        frame.drawStatus(envelope);
    char timeLine[512];
    int elapsed = nowMs();
    std::snprintf(timeLine, sizeof timeLine, "%s [%i] %3i:%02i.%1i {%3i}",
                  midiOut.getMidiName(-1).c_str(), MidiOut::selected.load(), elapsed / 60000,
                  elapsed / 1000 % 60, elapsed / 100 % 10, master.getCount());
    InfoLineLayout line(w, dark ? 0 : frame.tempoChars(), std::strlen(timeLine));
    std::string notice;
    ofColor noticeColor;
    bool noticeShown = info.visible(notice, noticeColor, line.noticeChars);
    if (!noticeShown || !line.timeGivesWay) {
        ofSetHexColor(0x777777);
        ofDrawBitmapString(timeLine, static_cast<float>(line.timeX), 30);
    }
    if (modeLabel) {
        int x = static_cast<int>(r.x + r.width - textWidth(modeLabel) - 4);
        int y = static_cast<int>(r.y + r.height - 15);
        ofSetColor(ofColor::black);
        ofDrawBitmapString(modeLabel, x, y);
        ofSetColor(196);
        ofDrawBitmapString(modeLabel, x - 1, y - 1);
    }
    // Brought to a grey while still a float: volume settings far from 0..127 give factors
    // whose grey no int holds.
    ofSetColor(static_cast<int>(std::clamp(envelope.getValue(period) * 255, 0.0f, 255.0f)));
    ofRect(41, 1, 12, 12);
    if (showInstruments)
        drawInstruments();
    tabMenu.draw(w, h);
    if (blending)
        trails.loadScreenData(static_cast<int>(r.x), static_cast<int>(r.y),
                              static_cast<int>(r.width), static_cast<int>(r.height));
    if (panView) {
        ofPopMatrix();
        ofSetColor(ofColor::white);
        ofRectangle view(0, 0, 80, 60);
        panning.draw(view, image);
    }
    if (noticeShown) {
        ofSetColor(noticeColor);
        ofDrawBitmapString(notice, static_cast<float>(line.noticeStart), 30);
    }
    ofPopStyle();
}

int testApp::drumDotPosition() {
    int beat = beatPeriod.load();
    if (paused.load() || beat <= 0)
        return drumKit.position;
    return DrumKit::slotAt(envelope.getTimeInCycle(beat, ofGetElapsedTimeMillis()), beat);
}

void testApp::copyFrame(const MelodyFrame::View& view, bool pausedNow) {
    // Only the copy holds the lock: the timing threads never wait on the drawing.
    AppLockGuard guard(&appLock);
    frame.copyMelodies(analyzer.melodies, controller, view, showLines ? &noteLine : nullptr,
                       drumDotPosition());
    tabMenu.copy();
    if (!view.dark) {
        int bpmNow = bpm, tickNow = tick, baseTickNow = baseTick;
        frame.copyStatus(controller, view, pausedNow, bpmNow, tickNow, baseTickNow,
                         envelope.editMode);
    }
}

void testApp::drawInstruments() {
    static const char keys[] = "0123456789ABCDEFG";
    std::vector<std::string> lines;
    size_t longest = 0;
    for (int i = 0; i <= 16; ++i) {
        std::string name = MidiInstruments::getName(MidiOut::selected, i, i == 10);
        if (name.empty())
            break;
        lines.push_back(std::string(1, keys[i]) + " " + name);
        longest = std::max(longest, lines.back().size());
    }
    ofSetHexColor(0x222222);
    ofRect(18, 42, 8 * longest + 4, 15 * lines.size());
    ofSetColor(ofColor::white);
    for (size_t i = 0; i < lines.size(); ++i)
        ofDrawBitmapString(lines[i], 20, 55 + 15 * i);
}

void testApp::updatePeriod(int n) {
    int base = baseTick, period = pvar;
    if (period <= 0) {
        tick = base;
        return;
    }
    double turn = 2 * M_PI * n * base / period;
    double swing = std::sin(turn) * static_cast<double>(static_cast<long long>(base) * avar);
    double modulated = base + swing / 100;
    tick = static_cast<int>(std::clamp(modulated, double(INT_MIN), double(INT_MAX)));
}

float testApp::getDrumOffset() {
    // One reading of each, so that the offset is computed from one consistent tempo.
    int base = baseTick, swing = avar, now = tick;
    double amplitude = double(base) * swing / 100;
    if (swing == 0 || amplitude == 0)
        return 0;
    return static_cast<float>(((double(now) - base) / amplitude + 1) * tick2drum);
}
