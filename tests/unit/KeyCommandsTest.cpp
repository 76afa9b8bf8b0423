/*
 * Tests the app's key handler by pressing keys through app->keyPressed and checking app state, the
 * calls mirrored to peers and the calls recorded. The covered areas are which keys are mirrored
 * and in what form, which are transmitted, the Esc and Enter exit prompt timed by a manual clock,
 * and the values reported after a key. Further tests cover display modes, the instrument table,
 * effect bounds under two threads, copying, pausing and drum keys. A key carrying
 * testApp::peerKeyFlag stands for one that came from a peer: it is recorded with the flag stripped
 * but never mirrored back. Tests clear the recorded call lists before each press so only that
 * press's calls are inspected.
 */
#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "platform/ofClock.h"
#include "platform/ofKeys.h"
#include "support/HeadlessApp.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

namespace {
using KeyCommands = HeadlessApp;

// The mirrored calls that carry the key itself.
std::vector<std::string> keyCalls(const std::vector<std::string>& calls) {
    // Keeps only calls starting with "key ", "play " or "pause " (rfind at 0 is a starts-with
    // test), so value, select and other mirrored calls do not disturb the comparison.
    std::vector<std::string> keys;
    for (const std::string& call : calls)
        if (call.rfind("key ", 0) == 0 || call.rfind("play ", 0) == 0 ||
            call.rfind("pause ", 0) == 0)
            keys.push_back(call);
    return keys;
}

TEST_F(KeyCommands, MirrorDecisions) {
    // The leading space makes "key 114" + id read "key 114 <id>"; cases written without id expect
    // the key mirrored without any melody id.
    const std::string id = " " + std::to_string(melody->id);
    struct Case {
        int key;
        bool playing;
        std::string mirrored;
    };
    // 'r' is 114, '7' is 55 and '!' is 33, matching the numbers in the expected strings; an empty
    // expectation means no key, play or pause call at all.
    const Case cases[] = {
        {'r', false, "key 114" + id},
        {OF_KEY_INSERT, false, "key 364" + id},
        {'7', false, "key 55" + id},
        {'p', true, "pause" + id},
        {'p', false, "play" + id},
        {'!', false, "key 33"},
        {OF_KEY_PAGE_UP, false, "key 360"},
        {OF_KEY_PAGE_DOWN, false, "key 361"},
        {OF_KEY_F4, false, "key 260"},
        {OF_KEY_LEFT, false, ""},
        {OF_KEY_RIGHT, false, ""},
        {OF_KEY_F1, false, ""},
        {OF_KEY_TAB, false, ""},
        {'a', false, ""},
        {'.', false, ""},
        {OF_KEY_RETURN, false, ""},
        {OF_KEY_ESC, false, ""},
        {'r' | testApp::peerKeyFlag, false, ""},
        {'p' | testApp::peerKeyFlag, true, ""},
        {OF_KEY_F4 | testApp::peerKeyFlag, false, ""},
    };
    for (const Case& c : cases) {
        mirrored.calls.clear();
        recorded.peers.calls.clear();
        // Setting paused to the opposite of playing makes 'p' mirror "pause" while the melody
        // plays and "play" while it is paused.
        melody->paused = !c.playing;
        app->keyPressed(c.key);
        std::vector<std::string> expected;
        if (!c.mirrored.empty())
            expected.push_back(c.mirrored);
        EXPECT_EQ(keyCalls(mirrored.calls), expected) << "key " << c.key;
        if (c.key & testApp::peerKeyFlag) {
            EXPECT_TRUE(mirrored.calls.empty()) << "peer key " << c.key;
        }
        // Every key is recorded, mirrored or not; the ASSERT keeps front() from being called on an
        // empty list.
        ASSERT_FALSE(recorded.peers.calls.empty());
        EXPECT_EQ(recorded.peers.calls.front(),
                  "key " + std::to_string(c.key & ~testApp::peerKeyFlag));
    }
}

TEST_F(KeyCommands, TransmittedKeys) {
    for (int key : std::initializer_list<int>{'a', 'i', 'j', 'n', 'J', 'H', 'T', 'w', '.', '/',
                                              OF_KEY_F10, OF_KEY_HOME, OF_KEY_TAB, OF_KEY_UP})
        EXPECT_FALSE(isKeyTransmitted(key)) << key;
    // Whole key codes: F8 (264) is no character 'h' + 256 and so on.
    for (int key : std::initializer_list<int>{'p', 'q', OF_KEY_F4, OF_KEY_F5, OF_KEY_PAGE_UP,
                                              'a' + 256, 'n' + 512})
        EXPECT_TRUE(isKeyTransmitted(key)) << key;
}

class ExitPrompt : public HeadlessApp {
protected:
    // The manual clock is installed after the base setup, and panning starts off so that the first
    // Esc opens the prompt rather than switching panning off.
    void SetUp() override {
        HeadlessApp::SetUp();
        ofSetClock(&clock);
        panning.enabled = false;
    }
    void TearDown() override {
        panning.enabled = false;
        // Removing the manual clock in teardown keeps it from leaking into later tests.
        ofSetClock(nullptr);
        HeadlessApp::TearDown();
    }
    ofManualClock clock{100000};
};

TEST_F(ExitPrompt, EnterWithinTenSecondsCloses) {
    app->keyPressed(OF_KEY_ESC);
    // An advance of 9999 stays one step inside the ten-second window opened by Esc.
    clock.advance(9999);
    app->update();
    app->keyPressed(OF_KEY_RETURN);
    EXPECT_TRUE(app->closingRequested);
    EXPECT_FALSE(panning.enabled);
}

TEST_F(ExitPrompt, SecondEnterDoesNotRestartTheClosing) {
    app->keyPressed(OF_KEY_ESC);
    app->keyPressed(OF_KEY_RETURN);
    // Capturing stdout silences what update prints once the closing starts.
    testing::internal::CaptureStdout();
    app->update();
    testing::internal::GetCapturedStdout();
    int closingTime = app->closingTime;
    EXPECT_NE(closingTime, 0);
    clock.advance(1000);
    app->keyPressed(OF_KEY_RETURN);
    // A repeated startClosing must leave the first closingTime unchanged.
    app->startClosing();
    EXPECT_EQ(app->closingTime, closingTime);
}

TEST_F(ExitPrompt, EnterAfterTenSecondsSwitchesThePanning) {
    app->keyPressed(OF_KEY_ESC);
    // An advance of 10001 falls just past the window, so Enter switches panning on instead of
    // closing.
    clock.advance(10001);
    app->update();
    app->keyPressed(OF_KEY_RETURN);
    EXPECT_FALSE(app->closingRequested);
    EXPECT_TRUE(panning.enabled);
    // With the panning on, Esc only switches it off; the next Esc opens the prompt.
    app->keyPressed(OF_KEY_ESC);
    EXPECT_FALSE(panning.enabled);
    EXPECT_EQ(app->exitPromptTime, 0);
    app->keyPressed(OF_KEY_ESC);
    EXPECT_EQ(app->exitPromptTime, 100000 + 10001 + 10000);
}

TEST_F(ExitPrompt, SecondEscRestartsTheTenSeconds) {
    app->keyPressed(OF_KEY_ESC);
    // The second Esc at 6000 restarts the window, so Enter at 12000 in total is past the first
    // deadline but still inside the second.
    clock.advance(6000);
    app->keyPressed(OF_KEY_ESC);
    clock.advance(6000);
    app->update();
    app->keyPressed(OF_KEY_RETURN);
    EXPECT_TRUE(app->closingRequested);
}

// Builds the expected report by running a fresh RecordingReplicator, so the test does not
// hard-code how floats are formatted.
std::string valueCall(int id, float x, int melodyId) {
    RecordingReplicator line;
    line.value(id, x, melodyId);
    return line.calls.front();
}

TEST_F(KeyCommands, ReportedValues) {
    struct Case {
        int key;
        std::function<std::string(Melody&)> report;
    };
    const Case cases[] = {
        {'(', [](Melody& m) { return valueCall(6, m.legato, m.id); }},
        {')', [](Melody& m) { return valueCall(6, m.legato, m.id); }},
        {'3', [](Melody& m) { return valueCall(16, m.instrument, m.id); }},
        {'B', [](Melody& m) { return valueCall(16, m.instrument, m.id); }},
        {'H', [](Melody& m) { return valueCall(5, m.echo, m.id); }},
        {'J', [](Melody& m) { return valueCall(5, m.echo, m.id); }},
        {'i', [](Melody& m) { return valueCall(7, m.center.y, m.id); }},
        {'j', [](Melody& m) { return valueCall(7, m.center.y, m.id); }},
        {OF_KEY_F11, [](Melody& m) { return valueCall(15, m.dynamic, m.id); }},
        {OF_KEY_F12, [](Melody& m) { return valueCall(15, m.dynamic, m.id); }},
        {OF_KEY_F2, [](Melody& m) { return valueCall(8, m.veloOffset, m.id); }},
        {'T',
         [](Melody& m) { return "svalue 10 " + m.getDestName() + " " + std::to_string(m.id); }},
        {'a',
         [](Melody& m) { return "svalue 11 " + m.getChordName() + " " + std::to_string(m.id); }},
    };
    // Each key is pressed once locally and once as a peer key: the report is always the last
    // recorded call, but only the local press mirrors it.
    for (bool fromPeer : {false, true}) {
        for (const Case& c : cases) {
            mirrored.calls.clear();
            recorded.peers.calls.clear();
            app->keyPressed(fromPeer ? c.key | testApp::peerKeyFlag : c.key);
            // The report is computed after the press, so it carries the value the key just
            // changed.
            std::string report = c.report(*melody);
            EXPECT_EQ(recorded.peers.calls.back(), report) << "key " << c.key;
            bool mirroredReport = std::find(mirrored.calls.begin(), mirrored.calls.end(), report) !=
                                  mirrored.calls.end();
            EXPECT_EQ(mirroredReport, !fromPeer) << "key " << c.key;
        }
    }
}

TEST_F(KeyCommands, PassedOnKeysSelectOnThePeers) {
    app->keyPressed(OF_KEY_RIGHT);
    Melody* now = app->controller.getCurrentMelody();
    // OF_KEY_RIGHT mirrors no key call but changes the selection, so exactly one select call with
    // the new current melody's id is expected.
    EXPECT_EQ(mirrored.calls, std::vector<std::string>{"select " + std::to_string(now->id)});
}

TEST_F(KeyCommands, DisplayModesCycle) {
    for (bool aspect : {false, true}) {
        app->aspect = aspect;
        app->displayMode = 0;
        std::vector<int> modes;
        for (int i = 0; i < 5; ++i) {
            app->keyPressed('!');
            modes.push_back(app->displayMode);
        }
        // With aspect set there are four modes (0 to 3), otherwise three; starting from 0, five
        // presses give 1,2,3,0,1 or 1,2,0,1,2.
        EXPECT_EQ(modes,
                  aspect ? (std::vector<int>{1, 2, 3, 0, 1}) : (std::vector<int>{1, 2, 0, 1, 2}));
    }
}

TEST_F(KeyCommands, InstrumentTableShowsUntilTheNextKey) {
    // 't' shows the table; a second 't' or F4 hides it again, while F10 leaves it shown.
    const std::pair<std::vector<int>, bool> cases[] = {
        {{'t'}, true},
        {{'t', 't'}, false},
        {{'t', OF_KEY_F4}, false},
        {{'t', OF_KEY_F10}, true},
    };
    for (const auto& [keys, shown] : cases) {
        app->showInstruments = false;
        for (int key : keys)
            app->keyPressed(key);
        EXPECT_EQ(app->showInstruments, shown) << keys.size() << " keys, last " << keys.back();
    }
}

TEST_F(KeyCommands, EffectStaysInRange) {
    // The effect is clamped to the range 0 to 127; the final '<' from 127 giving 126 shows the key
    // still steps normally at the top of the range.
    MidiInstruments::m_Effect = 0;
    app->keyPressed('<');
    EXPECT_EQ(MidiInstruments::m_Effect, 0);
    MidiInstruments::m_Effect = 127;
    app->keyPressed('>');
    EXPECT_EQ(MidiInstruments::m_Effect, 127);
    app->keyPressed('<');
    EXPECT_EQ(MidiInstruments::m_Effect, 126);
}

// The keys come from the main thread without appLock and from the MIDI key mapper on the MIDI
// input thread with it; every step counts, and under ThreadSanitizer no race shows. Each thread
// lowers and raises in turn, so the number stays clear of its ends.
TEST_F(KeyCommands, EffectKeysFromTwoThreads) {
    // The program's own replicator and recorder, which take the keys from any thread.
    app->mirror = &app->replicator;
    app->recorder = &app->commander;
    const int pairs = 1000;
    MidiInstruments::m_Effect = 64;
    std::thread midiInput([&] {
        for (int i = 0; i < pairs; ++i)
            for (int key : {'>', '<'}) {
                // The guard is taken for each key separately, so the main thread's unlocked
                // presses can fall between any two of these.
                std::lock_guard<RecursiveMutex> guard(app->appLock);
                app->keyPressed(key);
            }
    });
    for (int i = 0; i < pairs; ++i)
        for (int key : {'<', '>'})
            app->keyPressed(key);
    midiInput.join();
    // The value returns to 64 only if no step from either thread was lost.
    EXPECT_EQ(MidiInstruments::m_Effect, 64);
}

TEST_F(KeyCommands, CopyJoinsTheCollectionSelected) {
    size_t count = app->analyzer.melodies.size();
    // The copy takes shapeCount as its id and raises it by one; it is appended to the melodies,
    // becomes current and sends through the app's oscSender.
    int nextId = app->analyzer.shapeCount;
    app->keyPressed('R');
    ASSERT_EQ(app->analyzer.melodies.size(), count + 1);
    Melody* copy = app->analyzer.melodies.back();
    EXPECT_EQ(copy->id, nextId);
    EXPECT_EQ(app->analyzer.shapeCount, nextId + 1);
    EXPECT_TRUE(copy->hasNotes());
    EXPECT_EQ(copy->osc, &app->oscSender);
    EXPECT_EQ(app->controller.getCurrentMelody(), copy);
}

TEST_F(KeyCommands, PauseStopsAndResumes) {
    app->paused = false;
    // 'P' pauses the app and F5 resumes it.
    app->keyPressed('P');
    EXPECT_TRUE(app->paused);
    app->keyPressed(OF_KEY_F5);
    EXPECT_FALSE(app->paused);
}

// The drum keys of the current melody, one after another from a melody without a drum part:
// what each leaves, prints and reports.
TEST_F(KeyCommands, DrumKeys) {
    // A hits value of -1 means no drumState is expected. Trace: PageDown without drums does
    // nothing; PageUp creates the drum part with 1 hit, then 2; PageDown returns it to 1; '.'
    // moves typeIndex to 1; '+' and '-' set maxHit to 5 and then 4, printing it without reporting.
    const struct {
        int key;
        int hits, typeIndex, maxHit;
        const char* printed;
        bool reported;
    } steps[] = {
        {OF_KEY_PAGE_DOWN, -1, 0, 0, "", false}, // no drum part: nothing
        {OF_KEY_PAGE_UP, 1, 0, 0, "", true},     {OF_KEY_PAGE_UP, 2, 0, 0, "", true},
        {OF_KEY_PAGE_DOWN, 1, 0, 0, "", true},   {'.', 1, 1, 0, "", true},
        {'+', 1, 1, 5, "5 of 8\n", false},       {'-', 1, 1, 4, "4 of 8\n", false},
    };
    for (const auto& s : steps) {
        recorded.peers.calls.clear();
        testing::internal::CaptureStdout();
        app->keyPressed(s.key);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), s.printed) << s.key;
        ASSERT_EQ(melody->drumState != nullptr, s.hits >= 0) << s.key;
        int listed = 0;
        // Counts this melody's entries across the drum kit slots; each hit must appear once.
        for (const DrumEvent& slot : app->drumKit.slots)
            listed += static_cast<int>(std::count(slot.begin(), slot.end(), melody));
        EXPECT_EQ(listed, std::max(s.hits, 0)) << s.key;
        if (s.hits < 0)
            continue;
        EXPECT_EQ(melody->drumState->hits, s.hits) << s.key;
        EXPECT_EQ(melody->drumState->typeIndex, s.typeIndex) << s.key;
        EXPECT_EQ(melody->drumState->maxHit, s.maxHit) << s.key;
        // '.' reports value 4 with the type index, while the other drum keys report value 3 with
        // the hit count.
        std::string report =
            s.key == '.' ? valueCall(4, s.typeIndex, melody->id) : valueCall(3, s.hits, melody->id);
        bool found = std::find(recorded.peers.calls.begin(), recorded.peers.calls.end(), report) !=
                     recorded.peers.calls.end();
        EXPECT_EQ(found, s.reported) << s.key;
    }
}
} // namespace
