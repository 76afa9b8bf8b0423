/*
 * Tests the Controller, which moves a selection through a list of melodies and edits, pauses,
 * solos and reports them in response to keys, mouse clicks and MIDI controllers. The Collection
 * fixture loads a 400 x 100 picture, hands it and a testApp to setImage, and builds melodies
 * itself, pointing controller.melodies and controller.current at its own list. The Controller,
 * Melody statics and the application's info line form shared state, so SetUp and TearDown reset
 * the process statics. Table tests call TearDown and clear the lists before each case to start
 * over. Printed output is captured through gtest's stdout capture.
 */
#include "engine/Controller.h"
#include "app/testApp.h"
#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "engine/NoteSplitter.h"
#include "engine/PatternSet.h"
#include "platform/ofKeys.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"
#include "support/OscLoopback.h"
#include "support/PictureFolder.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A collection of melodies made the way the analysis makes them, on a 400 x 100 picture:
// melody i (id 10 + i) is a square of eight outline points round (20 + 40 i, 50).
class Collection : public testing::Test {
protected:
    // Melody::gtype is set to 0 after the reset so that generate works the same way in every test.
    void SetUp() override {
        resetProcessStatics();
        Melody::gtype = 0;
        ASSERT_TRUE(image.loadImage(folder.write("picture.png", cv::Mat(100, 400, CV_8UC3))));
        CaptureStdout();
        // setImage prints, so its output is captured here and checked by the first test.
        controller.setImage(&image, &app);
        setImageOutput = GetCapturedStdout();
    }

    // Deleting from owned rather than melodies also frees the melodies that a delete key has taken
    // out of the list.
    void TearDown() override {
        for (Melody* m : owned)
            delete m;
        resetProcessStatics();
    }

    // The eight points go top left to top right, right middle, bottom right to bottom left, then
    // left middle.
    Melody* add(bool withNotes = true) {
        int i = static_cast<int>(owned.size());
        Melody* m = new Melody(10 + i);
        float cx = 20.0f + 40 * i, cy = 50;
        for (float dx : {-8.0f, 0.0f, 8.0f})
            m->points.emplace_back(cx + dx, cy - 8);
        m->points.emplace_back(cx + 8, cy);
        for (float dx : {8.0f, 0.0f, -8.0f})
            m->points.emplace_back(cx + dx, cy + 8);
        m->points.emplace_back(cx - 8, cy);
        ofVec3f c(cx, cy);
        // The centre must be set before generate, which makes notes for a 400 x 100 picture from
        // the controller's duration.
        m->setCenter(c, ofColor::white);
        if (withNotes)
            m->generate(400, 100, nullptr, &controller.duration);
        // highlight is cleared so that tests see only what the keys set.
        m->highlight = 0;
        owned.push_back(m);
        melodies.push_back(m);
        controller.melodies = &melodies;
        // The selection returns to the first melody after every add, and later tests choose it
        // with select.
        controller.current = melodies.begin();
        return m;
    }

    void addMany(int count) {
        for (int i = 0; i < count; ++i)
            add();
    }

    Melody* at(int index) { return owned[index]; }
    // Counts the steps from the start of the list to controller.current, which must point into
    // melodies.
    int selectedIndex() {
        int index = 0;
        for (auto it = melodies.begin(); it != controller.current; ++it)
            ++index;
        return index;
    }
    void select(int index) { controller.current = std::next(melodies.begin(), index); }

    std::string infoLine() {
        std::string text;
        ofColor color;
        // An empty string stands for an info line that is not visible.
        return app.info.visible(text, color) ? text : "";
    }

    // Sends the key and returns what it printed.
    std::string press(int key) {
        CaptureStdout();
        controller.control(key);
        return GetCapturedStdout();
    }

    PictureFolder folder;
    ofImage image;
    testApp app{""};
    Controller controller;
    std::list<Melody*> melodies;
    std::vector<Melody*> owned; // every melody made, also those taken out of the list
    std::string setImageOutput;
};

TEST_F(Collection, SetImageReportsThePicture) {
    // setImage prints the picture size, then its pixel format: 8 bits per channel and 3 bytes per
    // pixel.
    EXPECT_EQ(setImageOutput, "Controller::setImage 400 x 100\npix bpchannel 8 bpp 3\n");
    EXPECT_EQ(controller.app, &app);
    EXPECT_EQ(controller.image, &image);
}

TEST_F(Collection, InitReadsTheCollectionAndMelodySettings) {
    ofxIniSettings settings;
    settings.parse("meloKnob=7\nqualityCh=20\nqualityMx=100\nstored=old.txt\nautoplay=true\n"
                   "echoDelay=500\nechoVelocity=-3\nechoPitch=12\nmultipause=false\n"
                   "pauseduration=9\nhistory=false\n");
    CaptureStdout();
    controller.init(settings);
    GetCapturedStdout();
    EXPECT_EQ(controller.meloKnob, 7);
    EXPECT_EQ(controller.qualityControl.cc, 20);
    EXPECT_EQ(controller.qualityControl.max, 100);
    EXPECT_EQ(controller.qualityControl.target, &controller.qualityValue);
    EXPECT_EQ(controller.storedFile, "old.txt");
    EXPECT_TRUE(controller.autoplay);
    EXPECT_EQ(Melody::echoDelay, 500);
    EXPECT_EQ(Melody::echoVelocity, -3);
    EXPECT_EQ(Melody::echoPitch, 12);
    EXPECT_FALSE(Melody::multiPause);
    EXPECT_EQ(Melody::pauseDuration, 9);
    EXPECT_FALSE(Melody::historyOn);

    // Settings with no keys give the defaults, except that storedFile keeps its earlier value when
    // the key is absent.
    ofxIniSettings defaults;
    controller.storedFile = "kept.txt";
    CaptureStdout();
    controller.init(defaults);
    GetCapturedStdout();
    EXPECT_EQ(controller.meloKnob, 15);
    EXPECT_EQ(controller.qualityControl.cc, -1);
    EXPECT_EQ(controller.storedFile, "kept.txt");
    EXPECT_FALSE(controller.autoplay);
    EXPECT_EQ(Melody::echoDelay, 2000);
    EXPECT_EQ(Melody::echoVelocity, -10);
    EXPECT_EQ(Melody::echoPitch, 0);
    EXPECT_TRUE(Melody::multiPause);
    EXPECT_EQ(Melody::pauseDuration, 50);
    EXPECT_TRUE(Melody::historyOn);
}

// Per the cases, up and down wrap across the whole list, and left and right wrap over the playing
// melodies only. When no other melody plays, the selection stays where it is. Arrow moves set
// highlight to 10, while home and end leave it at 0.
TEST_F(Collection, NavigationTable) {
    struct Case {
        const char* name;
        int count;
        const char* states; // per melody: p playing, m marked, . neither
        int start, key, selected, highlight;
    } cases[] = {
        {"one: up", 1, ".", 0, OF_KEY_UP, 0, 10},
        {"one: down", 1, ".", 0, OF_KEY_DOWN, 0, 10},
        {"one: left", 1, "p", 0, OF_KEY_LEFT, 0, 10},
        {"one: right", 1, ".", 0, OF_KEY_RIGHT, 0, 10},
        {"up wraps to the last", 4, "....", 0, OF_KEY_UP, 3, 10},
        {"up", 4, "....", 2, OF_KEY_UP, 1, 10},
        {"down wraps to the first", 4, "....", 3, OF_KEY_DOWN, 0, 10},
        {"down", 4, "....", 1, OF_KEY_DOWN, 2, 10},
        {"home", 4, "....", 2, OF_KEY_HOME, 0, 0},
        {"end", 4, "....", 1, OF_KEY_END, 3, 0},
        {"right to the next playing", 4, "p..p", 0, OF_KEY_RIGHT, 3, 10},
        {"right wraps", 4, ".p..", 2, OF_KEY_RIGHT, 1, 10},
        {"right: the selected one last", 4, "..p.", 2, OF_KEY_RIGHT, 2, 10},
        {"right: none playing", 4, "m...", 2, OF_KEY_RIGHT, 2, 10},
        {"left to the previous playing", 4, "pp..", 3, OF_KEY_LEFT, 1, 10},
        {"left wraps", 4, "..p.", 1, OF_KEY_LEFT, 2, 10},
        {"left: none playing", 4, "....", 1, OF_KEY_LEFT, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown frees the previous case's melodies and resets the statics before the lists are
        // cleared.
        TearDown();
        owned.clear();
        melodies.clear();
        addMany(c.count);
        for (int i = 0; i < c.count; ++i) {
            // Every melody not marked 'p' is paused, and only 'm' is marked.
            at(i)->paused = c.states[i] != 'p';
            at(i)->marked = c.states[i] == 'm';
        }
        select(c.start);
        press(c.key);
        EXPECT_EQ(selectedIndex(), c.selected);
        EXPECT_EQ(at(c.selected)->highlight, c.highlight);
    }
}

// Melody 1 is marked and melody 3 plays. With 5 the search stops at 1 and then at 3, with 4 it
// stops at the marked 1, and with 2 nothing here matches, so the selection stays.
TEST_F(Collection, SearchMasks) {
    addMany(4);
    at(1)->marked = true;
    at(3)->paused = false;
    controller.nextPlaying(5);
    EXPECT_EQ(selectedIndex(), 1);
    controller.nextPlaying(5);
    EXPECT_EQ(selectedIndex(), 3);
    controller.prevPlaying(4);
    EXPECT_EQ(selectedIndex(), 1);
    controller.prevPlaying(2);
    EXPECT_EQ(selectedIndex(), 1);
}

TEST_F(Collection, SoloKeepsTheCurrentMelodyWhileArrowsOnlyReport) {
    addMany(3);
    // Two melodies have sounding notes, so the test can check that solo silences more than the
    // selected melody.
    at(1)->notes.front()->counter = 3;
    at(2)->notes.front()->counter = 2;
    select(1);
    press('o');
    EXPECT_EQ(controller.solo, at(1));
    EXPECT_EQ(at(1)->notes.front()->counter, 0); // solo cuts every sounding note
    EXPECT_EQ(at(2)->notes.front()->counter, 0);
    // In solo mode each arrow leaves the selection alone, highlights the selected melody and
    // reports the solo melody's id.
    for (int key : {OF_KEY_LEFT, OF_KEY_UP, OF_KEY_RIGHT, OF_KEY_DOWN}) {
        app.info.publish("", ofColor::black, 0);
        at(1)->highlight = 0;
        press(key);
        EXPECT_EQ(selectedIndex(), 1) << key;
        EXPECT_EQ(at(1)->highlight, 10) << key;
        EXPECT_EQ(infoLine(), "solo 11") << key;
    }
    // Selecting by id still moves the selection in solo mode, but getCurrentMelody keeps returning
    // the solo melody.
    controller.setCurrentMelody(12);
    EXPECT_EQ(selectedIndex(), 2);
    EXPECT_EQ(controller.getCurrentMelody(), at(1));

    // Keys that act on the selected melody, solo or not.
    press(OF_KEY_HOME);
    EXPECT_EQ(selectedIndex(), 0);
    press(OF_KEY_INSERT);
    EXPECT_TRUE(at(0)->marked);
    press('d');
    // 'd' highlights the selected melody with 20.
    EXPECT_EQ(at(0)->highlight, 20);
    size_t before = at(0)->notes.size();
    // 'r' removes notes from the selected melody only; the solo melody keeps its count.
    press('r');
    EXPECT_LT(at(0)->notes.size(), before);
    EXPECT_EQ(at(1)->notes.size(), before);
    press(OF_KEY_END);
    EXPECT_EQ(selectedIndex(), 2);
    EXPECT_EQ(controller.solo, at(1));

    // A second 'o' ends solo mode, and the selected melody becomes the current one again.
    press('o');
    EXPECT_EQ(controller.solo, nullptr);
    EXPECT_EQ(controller.getCurrentMelody(), at(2));
}

// Without a window the melody nearest the mouse is the selected one.
TEST_F(Collection, NearestAndDoubleClickInSoloMode) {
    // nTakes and dblTakes say whether 'n' or a double click makes the selected melody the solo
    // one. 'n' takes a playing or a marked melody, while a double click takes only a playing one.
    struct Case {
        const char* name;
        bool paused, marked;
        bool nTakes, dblTakes;
    } cases[] = {
        {"playing", false, false, true, true},
        {"marked but paused", true, true, true, false},
        {"neither", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int viaKey = 0; viaKey < 2; ++viaKey) {
            TearDown();
            owned.clear();
            melodies.clear();
            addMany(2);
            controller.solo = at(0);
            select(1);
            at(1)->paused = c.paused;
            at(1)->marked = c.marked;
            app.info.publish("", ofColor::black, 0);
            if (viaKey)
                press('n');
            else
                controller.mouseDbl(0, 0, 0);
            bool takes = viaKey ? c.nTakes : c.dblTakes;
            EXPECT_EQ(controller.solo, takes ? at(1) : at(0)) << viaKey;
            EXPECT_EQ(selectedIndex(), 1);
            // A refused double click highlights with 15 and shows the solo id, while 'n' always
            // highlights with 10.
            EXPECT_EQ(at(1)->highlight, takes || viaKey ? 10 : 15) << viaKey;
            EXPECT_EQ(infoLine(), takes ? "" : "solo 10") << viaKey;
        }
    }
}

TEST_F(Collection, SelectingByIdAndLookingUp) {
    addMany(3);
    controller.setCurrentMelody(12);
    EXPECT_EQ(selectedIndex(), 2);
    EXPECT_EQ(at(2)->highlight, 10);
    EXPECT_EQ(controller.getMelody(11), at(1));
    EXPECT_EQ(controller.getMelody(99), nullptr);

    CaptureStdout();
    // An unknown id prints the miss, shows it on the info line and keeps the selection.
    controller.setCurrentMelody(99);
    EXPECT_EQ(GetCapturedStdout(), "not selected melody 99\n");
    EXPECT_EQ(infoLine(), "not selected melody 99: not found");
    EXPECT_EQ(selectedIndex(), 2);
}

// The knob is controller 15, the default meloKnob, since only the quality keys are set. Quality is
// controller 20, scaled to a maximum of 100.
TEST_F(Collection, KnobAndQualityTable) {
    ofxIniSettings settings;
    settings.parse("qualityCh=20\nqualityMx=100\n");
    CaptureStdout();
    controller.init(settings);
    GetCapturedStdout();
    struct Case {
        const char* name;
        int control, value, slider;
        bool editMode, solo, handled;
        int selected, highlight, quality; // of the melody then selected
    } cases[] = {
        {"knob at 0", 15, 0, -1, false, false, true, 0, 5, 0},
        {"knob at 64", 15, 64, -1, false, false, true, 2, 5, 0},
        {"knob at 127", 15, 127, -1, false, false, true, 4, 5, 0},
        {"knob beyond its range", 15, 500, -1, false, false, true, 4, 5, 0},
        {"knob below its range", 15, -3, -1, false, false, true, 0, 5, 0},
        {"knob in solo mode", 15, 127, -1, false, true, true, 1, 15, 0},
        {"knob bound to an envelope level", 15, 127, 0, false, false, false, 1, 0, 0},
        {"quality in edit mode", 20, 64, -1, true, false, true, 1, 0, 50},
        {"quality of the selected melody in solo mode", 20, 127, -1, true, true, true, 1, 0, 100},
        {"quality outside edit mode", 20, 127, -1, false, false, false, 1, 0, 0},
        {"another controller", 21, 127, -1, true, false, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        owned.clear();
        melodies.clear();
        addMany(5);
        select(1);
        for (Melody* m : owned)
            m->quality = 0;
        controller.solo = c.solo ? at(3) : nullptr;
        app.info.publish("", ofColor::black, 0);
        ofxMidiMessage message;
        message.status = MIDI_CONTROL_CHANGE;
        message.control = c.control;
        message.value = c.value;
        EXPECT_EQ(controller.handle(message, c.slider, c.editMode), c.handled);
        EXPECT_EQ(selectedIndex(), c.selected);
        EXPECT_EQ(at(c.selected)->highlight, c.highlight);
        EXPECT_EQ(at(c.selected)->quality, c.quality);
        EXPECT_EQ(infoLine(), c.solo && c.control == 15 ? "solo 13" : "");
    }
}

// The knob turns on the MIDI input thread: it waits while the key path or the melody player
// holds the application lock.
TEST_F(Collection, KnobWaitsForTheApplicationLock) {
    addMany(3);
    // The test holds the application lock the way the key path would, so the knob's thread must
    // block.
    std::unique_lock<RecursiveMutex> held(app.appLock);
    std::atomic<bool> done{false};
    std::thread input([this, &done] {
        ofxMidiMessage knob;
        knob.control = 15;
        knob.value = 127;
        controller.handle(knob, -1, false);
        done = true;
    });
    // 50 ms gives the input thread time to finish had it not been blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    EXPECT_EQ(selectedIndex(), 0);
    held.unlock();
    input.join();
    // After the unlock the knob's 127 selects the last of the three melodies.
    EXPECT_EQ(selectedIndex(), 2);
}

// What an OSC receiver hears of a melody's track messages during one key.
class TrackListener {
public:
    // Sends an "/end" marker through the same sender and collects everything received before it,
    // so all the messages from one key are gathered.
    std::vector<std::string> heard() {
        ofxOscMessage end;
        end.setAddress("/end");
        end.addIntArg(0);
        osc.sender.sendMessage(end);
        std::vector<std::string> addresses;
        for (const ReceivedOsc& m : osc.receiver.receiveUntil("/end"))
            if (m.address != "/end")
                addresses.push_back(m.address);
        return addresses;
    }

    OscLoopback osc;
};

TEST_F(Collection, StructuralEditsPauseAndResumeAPlayingMelody) {
    // Per the cases, the keys r, m, Y, T and 3 on a playing melody send off and then on around the
    // edit and leave it playing. The other keys, and any key on a paused melody, send nothing.
    const std::vector<std::string> pauseAndResume = {"/te/track/off", "/te/track/on"};
    struct Case {
        bool paused;
        int key;
        bool paused_then_resumed;
    } cases[] = {
        {false, 'r', true},         {false, 'm', true},  {false, 'Y', true},  {false, 'T', true},
        {false, '3', true},         {false, '(', false}, {false, 'i', false}, {false, ';', false},
        {false, OF_KEY_F12, false}, {true, 'r', false},  {true, 'T', false},
    };
    TrackListener listener;
    addMany(1);
    Melody* m = at(0);
    m->osc = &listener.osc.sender;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m->paused = c.paused;
        (*m->current)->counter = 3;
        Note* sounding = *m->current;
        size_t notesBefore = m->notes.size();
        press(c.key);
        EXPECT_EQ(m->paused, c.paused);
        EXPECT_EQ(listener.heard(),
                  c.paused_then_resumed ? pauseAndResume : std::vector<std::string>{});
        // When the notes are neither added nor removed, the note that was sounding must have been
        // cut. 'Y' is left out because it regenerates the notes.
        if (c.paused_then_resumed && m->notes.size() == notesBefore && c.key != 'Y') {
            EXPECT_EQ(sounding->counter, 0);
        }
        // Regenerating restores the notes that the previous key changed, so each case starts from
        // the same melody.
        m->generate(400, 100, nullptr, &controller.duration);
    }
}

// Per the cases, delete removes the selected melody unless it has copies or is the only one. The
// selection moves to the next melody and wraps to the first. Deleting the solo melody ends solo
// mode, and a removed melody's sounding note is cut.
TEST_F(Collection, DeleteTable) {
    struct Case {
        const char* name;
        int count, selected;
        bool copied, solo;
        std::vector<int> ids;
        int selectedAfter; // id
        bool soloAfter;
    } cases[] = {
        {"middle melody", 3, 1, false, false, {10, 12}, 12, false},
        {"last melody: the selection wraps", 3, 2, false, false, {10, 11}, 10, false},
        {"a melody with copies stays", 3, 1, true, false, {10, 11, 12}, 11, false},
        {"the only melody stays", 1, 0, false, false, {10}, 10, false},
        {"the solo melody ends solo mode", 3, 1, false, true, {10, 12}, 12, false},
        {"another melody keeps solo mode", 3, 0, false, true, {11, 12}, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        owned.clear();
        melodies.clear();
        addMany(c.count);
        select(c.selected);
        Melody* target = at(c.selected);
        target->copied = c.copied;
        // The solo melody is the second one whenever there is more than one.
        controller.solo = c.solo ? at(c.count > 1 ? 1 : 0) : nullptr;
        (*target->current)->counter = 4;
        // A melody was removed exactly when fewer ids are expected than were made.
        bool removed = c.ids.size() < static_cast<size_t>(c.count);
        press(OF_KEY_DEL);
        std::vector<int> ids;
        for (Melody* m : melodies)
            ids.push_back(m->id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ((*controller.current)->id, c.selectedAfter);
        EXPECT_EQ(controller.solo != nullptr, c.soloAfter);
        EXPECT_EQ((*target->current)->counter, removed ? 0 : 4);
    }
}

// A melody without notes can also be deleted.
TEST_F(Collection, DeleteEmptyMelody) {
    add();
    add(false);
    select(1);
    press(OF_KEY_DEL);
    EXPECT_EQ(melodies.size(), 1u);
}

TEST_F(Collection, InfoTable) {
    addMany(2);
    (*at(0)->current)->played = 61;
    std::string status = at(0)->info(1.5f);
    // The info line is the melody's own info followed by its current note in brackets; note 61
    // shows as 5C#.
    EXPECT_EQ(controller.info(1.5f), status + " [5C#] ");

    // With a solo melody set, the info describes that melody rather than the selected one.
    controller.solo = at(1);
    (*at(1)->current)->played = -1;
    status = at(1)->info(2);
    // A note played as -1 shows as P.
    EXPECT_EQ(controller.info(2), status + " [P] ");

    at(1)->history = std::string(400, 'r');
    // A 400-letter history makes the line long, and it is cut to its first 254 characters.
    EXPECT_EQ(controller.info(2).size(), 254u);
    EXPECT_EQ(controller.info(2), at(1)->info(2).substr(0, 254));

    Melody* empty = add(false);
    controller.solo = empty;
    status = empty->info(0);
    // A melody without notes shows empty brackets.
    EXPECT_EQ(controller.info(0), status + " [] ");
}

TEST_F(Collection, UnknownKeys) {
    addMany(1);
    // An unknown key prints itself and its code, 113 for 'q'.
    EXPECT_EQ(press('q'), "q\ncontroller 113\n");
    // 'p' is silent and leaves the melody playing.
    EXPECT_EQ(press('p'), "");
    EXPECT_FALSE(at(0)->paused);
}

// Per the cases, 'y' steps patternIdx through 0, 1 and 2 and back to 0. Indexes 1 and 2 apply the
// slots read from r1 and r2 to every note, while 0 leaves the shape to set the durations. 'Y'
// keeps the index but clears the pattern.
TEST_F(Collection, PatternKeys) {
    ofxIniSettings settings;
    settings.parse("r1=quarter:8,90\nr2=half:16,70\n");
    PatternSet patterns;
    CaptureStdout();
    patterns.init(settings);
    GetCapturedStdout();
    controller.patterns = &patterns;
    addMany(1);
    Melody* m = at(0);
    struct Case {
        int key, patternIdxBefore, patternIdxAfter;
        int dur; // of every note; 0: the shape decides
    } cases[] = {
        {'y', 0, 1, 4}, {'y', 1, 2, 2}, {'y', 2, 0, 0}, {'Y', 2, 2, 0}, {'Y', 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + std::to_string(c.patternIdxBefore));
        m->patternIdx = c.patternIdxBefore;
        press(c.key);
        EXPECT_EQ(m->patternIdx, c.patternIdxAfter);
        EXPECT_EQ(m->pattern, c.dur ? patterns.slots[c.patternIdxAfter] : nullptr);
        for (const Note* n : m->notes)
            EXPECT_TRUE(!c.dur || n->dur == c.dur);
    }
}

// Regenerating with 'Y' keeps the current note at the same point and resets its counter to -1.
TEST_F(Collection, RegenerationPlaysOnNearWhereTheMelodyWas) {
    addMany(1);
    Melody* m = at(0);
    m->setCurrentIdx(3);
    ofVec3f where = (*m->current)->pt;
    (*m->current)->counter = 2;
    press('Y');
    EXPECT_EQ((*m->current)->pt, where);
    EXPECT_EQ((*m->current)->counter, -1);
}

// Per the cases, edit keys are added to the history. Without multiPause, 'z' then '3' records
// "z[2]3". The keys x, p, T and b are not recorded, and 'Y' clears what came before it.
TEST_F(Collection, EditKeysGoIntoTheHistory) {
    Melody::historyOn = true;
    Analyzer::splitters.push_back(new NoteSplitter("4,7:1.0"));
    struct Case {
        bool multiPause;
        std::vector<int> keys;
        const char* history;
    } cases[] = {
        {false, {'z', '3'}, "z[2]3"},
        {true, {'z', 'Z', 'm', 'r', 's'}, "zZmrs"},
        {true, {'x', 'p', 'T', 'b', 'a', 'A', 'u'}, "aAu"},
        {true, {'Y', 'r'}, "r"},
        {true, {'r', 'Y'}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.history);
        // TearDown resets the statics, so historyOn and the splitter are set again for each case.
        TearDown();
        Melody::historyOn = true;
        Analyzer::splitters.push_back(new NoteSplitter("4,7:1.0"));
        owned.clear();
        melodies.clear();
        Melody::multiPause = c.multiPause;
        addMany(1);
        at(0)->setCurrentIdx(1);
        for (int key : c.keys)
            press(key);
        EXPECT_EQ(at(0)->history, c.history);
    }
}

// Every key code below 400 except delete and the regenerating keys must leave a melody without
// notes empty, whether it is paused or playing.
TEST_F(Collection, EveryKeyOnAnEmptyMelody) {
    Melody::historyOn = true;
    Analyzer::splitters.push_back(new NoteSplitter("4,7:1.0"));
    add();
    Melody* empty = add(false);
    auto position = std::next(melodies.begin());
    for (bool paused : {true, false}) {
        empty->paused = paused;
        for (int key = 0; key < 400; ++key) {
            if (key == OF_KEY_DEL || key == 'Y' || key == 'y')
                continue;
            // Keys may move the selection or set solo, so both are restored before each key.
            controller.current = position;
            controller.solo = nullptr;
            press(key);
            EXPECT_TRUE(empty->notes.empty()) << key;
        }
    }
    // None of the edit letters can be recorded, since there were no notes to edit.
    EXPECT_EQ(empty->history.find_first_of("mrszZ"), std::string::npos);
    controller.current = position;
    controller.mouse(1, 1, 0);
    controller.stopAll();
    EXPECT_NE(controller.info(1), "");
}

// A Controller that never received a picture or melodies must take every key, click and knob turn
// without effect. It reports no melodies and an empty info line.
TEST_F(Collection, NothingToControlBeforeThePictureIsLoaded) {
    Controller fresh;
    CaptureStdout();
    for (int key :
         std::vector<int>{'d', 'o', OF_KEY_DEL, OF_KEY_UP, OF_KEY_LEFT, OF_KEY_END, 'r', '3'})
        fresh.control(key);
    fresh.stopAll();
    fresh.mouse(1, 1, 0);
    fresh.mouseDbl(1, 1, 0);
    fresh.nextPlaying(3);
    ofxMidiMessage knob;
    knob.control = 15;
    // The knob turn is still reported as handled.
    EXPECT_TRUE(fresh.handle(knob, -1, false));
    GetCapturedStdout();
    EXPECT_EQ(fresh.getCurrentMelody(), nullptr);
    EXPECT_EQ(fresh.getMelody(0), nullptr);
    EXPECT_EQ(fresh.info(1), "");
}
} // namespace
