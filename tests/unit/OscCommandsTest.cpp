/*
 * Feeds OSC messages straight to the headless app's newOscMessage and checks what each one does:
 * the notice shown, the calls recorded for peers, the MIDI messages handed on and the state left
 * behind. Before every row the fixture resets the app and publishes a "-" notice, so a row that
 * shows nothing can be told apart. Beyond the command table, it checks that unknown addresses are
 * printed at a limited rate and that random mutations never break the app or echo a peer's
 * command. It also tests the two helpers that remote commands lean on: the file-name check and the
 * escaping of peer text.
 */
#include "app/RemoteFile.h"
#include "engine/Melody.h"
#include "engine/Note.h"
#include "engine/PeerText.h"
#include "engine/Scale.h"
#include "platform/ofClock.h"
#include "platform/ofFileUtils.h"
#include "platform/ofKeys.h"
#include "support/HeadlessApp.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <unistd.h>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Writes down each MIDI message the dispatch hands on.
class MidiWatchingApp : public testApp {
public:
    MidiWatchingApp() : testApp("") {}
    // Replaces the app's MIDI handling with one log line per message, so a row can compare the
    // status, channel, pitch, velocity, control, value and port that a /te/midi command produces.
    void newMidiMessage(ofxMidiMessage& m) override {
        midi.push_back(std::to_string(m.status) + " ch" + std::to_string(m.channel) + " p" +
                       std::to_string(m.pitch) + " v" + std::to_string(m.velocity) + " c" +
                       std::to_string(m.control) + "=" + std::to_string(m.value) + " port" +
                       std::to_string(m.portNum) + " " + m.portName);
    }
    std::vector<std::string> midi;
};

// One OSC argument of type 'i', 'f' or 's'; only the field of its type is sent.
struct Arg {
    char type;
    int i = 0;
    float f = 0;
    std::string s;
};
Arg I(int i) {
    return {'i', i, 0, {}};
}
Arg F(float f) {
    return {'f', 0, f, {}};
}
Arg S(const std::string& s) {
    return {'s', 0, 0, s};
}

// Any type other than 'i' or 'f' is sent as a string.
ofxOscMessage message(const std::string& address, const std::vector<Arg>& args) {
    ofxOscMessage m;
    m.setAddress(address);
    for (const Arg& a : args) {
        if (a.type == 'i')
            m.addIntArg(a.i);
        else if (a.type == 'f')
            m.addFloatArg(a.f);
        else
            m.addStringArg(a.s);
    }
    return m;
}

// Published before each row. If it is still the visible notice after the row, the row showed
// nothing.
const char* const sentinel = "-";

class OscCommands : public HeadlessApp {
protected:
    // The fixture builds the watching app in place of the usual one, which is why SetUp can cast
    // back to it.
    std::unique_ptr<testApp> makeApp() override { return std::make_unique<MidiWatchingApp>(); }

    void SetUp() override {
        HeadlessApp::SetUp();
        watcher = static_cast<MidiWatchingApp*>(app.get());
        startBpm = app->bpm;
        // Rows need two different melodies, a and b, and read a missing or mistyped id as 0, so
        // the first melody must have id 0.
        ASSERT_GE(app->analyzer.melodies.size(), 2u);
        a = melody->id;
        b = (*std::next(app->analyzer.melodies.begin()))->id;
        ASSERT_NE(a, b);
        ASSERT_EQ(a, 0) << "the rows read a missing melody id as 0, the first melody";
        // A picture in the data folder, where remote picture names are looked for.
        std::filesystem::path data = ofToDataPath("");
        // create_directories returns true only if it made the folder, and TearDown removes the
        // folder only in that case.
        createdData = std::filesystem::create_directories(data);
        // The process id keeps the names of runs in separate processes apart.
        picture = "osc-remote-" + std::to_string(getpid()) + ".png";
        writeShapesPicture((data / picture).string());
        blank = "osc-blank-" + std::to_string(getpid()) + ".png";
        // An all-black 80 by 60 picture, which the image rows expect to be refused while the shown
        // picture stays.
        cv::imwrite((data / blank).string(), cv::Mat(60, 80, CV_8UC3, cv::Scalar(0, 0, 0)));
        // five.scl is a valid tuning of five steps. bad.scl gives a negative count, and short.scl
        // promises three pitches but lists one, so both must be refused.
        std::ofstream("five.scl") << "! five.scl\nfive steps\n5\n240.0\n480.0\n720.0\n960.0\n2/1\n";
        std::ofstream("bad.scl") << "bad\n-3\n";
        std::ofstream("short.scl") << "short\n3\n240.0\n";
    }

    void TearDown() override {
        std::filesystem::path data = ofToDataPath("");
        std::filesystem::remove(data / picture);
        std::filesystem::remove(data / blank);
        if (createdData)
            std::filesystem::remove(data);
        HeadlessApp::TearDown();
        // The tuning lives in Scale statics, so it is reloaded after the app is gone rather than
        // left at whatever a row loaded.
        Scale::loadScale("");
    }

    // Every melody paused, the first one selected, no solo, the starting bpm, nothing noted
    // yet.
    void reset() {
        app->bpm = startBpm;
        app->exitPromptTime = 0;
        panning.enabled = false;
        app->closingRequested = false;
        for (Melody* m : app->analyzer.melodies)
            m->paused = true;
        app->controller.solo = nullptr;
        app->controller.setCurrentMelody(a);
        mirrored.calls.clear();
        recorded.peers.calls.clear();
        watcher->midi.clear();
        // The sentinel is published for long enough that it is still visible when the row is
        // checked, unless the command replaced it.
        app->info.publish(sentinel, ofColor::white, 100000);
    }

    Melody& byId(int id) { return *app->controller.getMelody(id); }

    MidiWatchingApp* watcher = nullptr;
    int a = 0, b = 0, startBpm = 0;
    std::string picture, blank;
    bool createdData = false;
};

// One row: the address and arguments sent, the notice and colour expected (an empty notice means
// the sentinel stays), the peer calls and MIDI log expected, a step run before sending, and a
// condition that must hold afterwards.
struct Case {
    std::string address;
    std::vector<Arg> args;
    std::string notice; // empty: none
    ofColor color;
    std::vector<std::string> recorded;
    std::vector<std::string> midi;
    std::function<void()> before;
    std::function<bool()> holds;
};

// Every row with its arguments right, missing and of other types: a missing or mistyped
// number reads as 0, a float as an int truncated, a missing text as "".
TEST_F(OscCommands, EveryRowWithMissingAndMistypedArguments) {
    // Gray marks an accepted remote command, aqua one it ignored, and yellow the select error.
    // Rows with no notice carry none, and their colour is not compared.
    const ofColor gray = ofColor::gray, aqua = ofColor::aqua, none;
    const std::string as = std::to_string(a), bs = std::to_string(b);
    // Bit 0 of getPlayingState is read as playing.
    auto playing = [this](int id) { return (byId(id).getPlayingState() & 1) != 0; };
    auto current = [this]() { return app->controller.getCurrentMelody()->id; };
    auto playB = [this] { byId(b).paused = false; };
    std::string missingScale = "none.scl";
    // A file that is no tuning leaves the tuning in force.
    auto loadFive = [] {
        CaptureStdout();
        Scale::loadScale("five.scl");
        GetCapturedStdout();
    };
    auto keepsFive = [] { return Scale::m_ScaleFile == "five.scl" && Scale::getNumNotes() == 5; };
    // The bpm rows expect this start value kept when the value argument is missing, is text or is
    // NaN; such a row still shows its notice but records no call.
    const int bpm = startBpm;
    // A goto row aims at this last note's point and expects that note to become current in melody
    // a.
    Note* lastOfA = byId(a).notes.back();
    // Refused image rows must leave this picture name in place: a path with "..", the blank
    // picture, no argument, or an int.
    const std::string shown = app->imageName;
    // Selecting id 999 gives this yellow notice and keeps a current. With a solo melody set,
    // selecting b shows nothing and changes nothing.
    const std::string notFound = "not selected melody 999: not found";
    // The suffix of every forwarded MIDI log line: port -1 named TE. /te/midi/control gives status
    // 176 (control change) on channel 0. For /te/midi/note, a first argument of 1 gives 144 (note
    // on) and anything else gives 128 (note off). Control 128, channel 17 or pitch -1 forward
    // nothing.
    const std::string ch = " port-1 TE";
    // Across the rows: play or pause on a melody already in that state shows IGNORED in aqua. A
    // float id is truncated (b plus 0.9 reads b) and a text id reads 0. A key with a melody id
    // selects that melody, presses the key and selects a back, as the recorded select b, key 112,
    // select a show. Tab, Esc, Return, a negative key, a key with peerKeyFlag or one for an
    // unknown melody do nothing and show nothing. /te/serial truncates 7.9 to 7 and shows nothing
    // for 256.
    const std::vector<Case> cases = {
        {"/te/melody/play",
         {I(b)},
         "remote play " + bs,
         gray,
         {},
         {},
         {},
         [&] { return playing(b); }},
        {"/te/melody/play", {I(b)}, "IGNORED remote play " + bs, aqua, {}, {}, playB, {}},
        {"/te/melody/play",
         {F(b + 0.9f)},
         "remote play " + bs,
         gray,
         {},
         {},
         {},
         [&] { return playing(b); }},
        {"/te/melody/play", {}, "remote play 0", gray, {}, {}, {}, [&] { return playing(0); }},
        {"/te/melody/play",
         {S(bs)},
         "remote play 0",
         gray,
         {},
         {},
         {},
         [&] { return playing(0) && !playing(b); }},
        {"/te/melody/play", {I(999)}, "IGNORED remote play 999", aqua, {}, {}, {}, {}},
        {"/te/melody/pause",
         {I(b)},
         "remote pause " + bs,
         gray,
         {},
         {},
         playB,
         [&] { return !playing(b); }},
        {"/te/melody/pause", {I(b)}, "IGNORED remote pause " + bs, aqua, {}, {}, {}, {}},
        {"/te/melody/pause", {}, "IGNORED remote pause 0", aqua, {}, {}, {}, {}},
        {"/te/melody/pause",
         {S(bs)},
         "IGNORED remote pause 0",
         aqua,
         {},
         {},
         playB,
         [&] { return playing(b); }},
        {"/te/key",
         {I('p'), I(b)},
         "remote key 112 p",
         gray,
         {"select " + bs, "key 112", "select " + as},
         {},
         {},
         [&] { return playing(b) && !playing(a) && current() == a; }},
        {"/te/key",
         {I('p')},
         "remote key 112 p",
         gray,
         {"key 112"},
         {},
         {},
         [&] { return playing(a); }},
        // Page Up gives the current melody a drum hit, which the key reports as a value.
        {"/te/key",
         {I(OF_KEY_PAGE_UP)},
         "remote key 360 ",
         gray,
         {"key 360", "value 3 1 " + as},
         {},
         {},
         {}},
        {"/te/key", {I(OF_KEY_TAB)}, "", none, {}, {}, {}, {}},
        // Esc and Enter would close this instance or switch its panning.
        {"/te/key",
         {I(OF_KEY_ESC)},
         "",
         none,
         {},
         {},
         {},
         [&] { return app->exitPromptTime == 0 && !panning.enabled; }},
        {"/te/key",
         {I(OF_KEY_RETURN)},
         "",
         none,
         {},
         {},
         {},
         [&] { return !app->closingRequested && !panning.enabled; }},
        {"/te/key",
         {I(OF_KEY_RETURN)},
         "",
         none,
         {},
         {},
         [&] { app->exitPromptTime = static_cast<int>(ofGetElapsedTimeMillis()) + 10000; },
         [&] { return !app->closingRequested; }},
        {"/te/key", {I('p'), I(999)}, "", none, {}, {}, {}, [&] { return !playing(a); }},
        {"/te/key", {I(-1)}, "", none, {}, {}, {}, {}},
        {"/te/key", {I('p' | testApp::peerKeyFlag)}, "", none, {}, {}, {}, {}},
        {"/te/key", {}, "remote key 0 \\x00", gray, {"key 0"}, {}, {}, {}},
        {"/te/key", {S("p")}, "remote key 0 \\x00", gray, {"key 0"}, {}, {}, {}},
        {"/te/key",
         {F('p' + 0.5f), S(bs)},
         "remote key 112 p",
         gray,
         {"select 0", "key 112", "select " + as},
         {},
         {},
         [&] { return playing(0); }},
        {"/te/value",
         {I(bpmId), I(-1), F(120)},
         "remote value 2",
         gray,
         {"value 2 120 -1"},
         {},
         {},
         [&] { return app->bpm == 120; }},
        {"/te/value",
         {I(bpmId), I(-1), I(90)},
         "remote value 2",
         gray,
         {"value 2 90 -1"},
         {},
         {},
         [&] { return app->bpm == 90; }},
        {"/te/value",
         {I(bpmId), I(-1)},
         "remote value 2",
         gray,
         {},
         {},
         {},
         [&] { return app->bpm == bpm; }},
        {"/te/value",
         {I(bpmId), I(-1), S("120")},
         "remote value 2",
         gray,
         {},
         {},
         {},
         [&] { return app->bpm == bpm; }},
        {"/te/value",
         {I(bpmId), I(-1), F(std::numeric_limits<float>::quiet_NaN())},
         "remote value 2",
         gray,
         {},
         {},
         {},
         [&] { return app->bpm == bpm; }},
        {"/te/value", {}, "remote value 0", gray, {"value 0 0 0"}, {}, {}, {}},
        {"/te/value",
         {I(echoId), I(b), F(3)},
         "remote value 5",
         gray,
         {"value 5 3 " + bs},
         {},
         {},
         [&] { return byId(b).echo == 3 && byId(a).echo != 3; }},
        {"/te/svalue",
         {I(chordId), I(b), S("x")},
         "remote svalue 11 'x'",
         gray,
         {"svalue 11 x " + bs},
         {},
         {},
         {}},
        {"/te/svalue",
         {I(chordId), I(b)},
         "remote svalue 11 ''",
         gray,
         {"svalue 11  " + bs},
         {},
         {},
         {}},
        {"/te/svalue",
         {I(chordId), I(b), I(7)},
         "remote svalue 11 ''",
         gray,
         {"svalue 11  " + bs},
         {},
         {},
         {}},
        {"/te/svalue",
         {I(chordId), I(b), S("a\x1b[2J\n")},
         "remote svalue 11 'a\\x1B[2J\\x0A'",
         gray,
         {"svalue 11 a\x1b[2J\n " + bs},
         {},
         {},
         {}},
        {"/te/select",
         {I(b)},
         "remotely selected " + bs,
         gray,
         {"select " + bs},
         {},
         {},
         [&] { return current() == b; }},
        {"/te/select", {S(bs)}, "remotely selected 0", gray, {"select 0"}, {}, {}, {}},
        {"/te/select",
         {I(999)},
         notFound,
         ofColor::yellow,
         {},
         {},
         {},
         [&] { return current() == a; }},
        {"/te/select",
         {I(b)},
         "",
         none,
         {},
         {},
         [&] { app->controller.solo = &byId(a); },
         [&] { return current() == a; }},
        {"/te/goto",
         {F(lastOfA->pt.x), F(lastOfA->pt.y)},
         "",
         none,
         {},
         {},
         {},
         [&] { return byId(a).getCurrentIdx() == static_cast<int>(byId(a).notes.size()) - 1; }},
        {"/te/goto", {S("x"), S("y")}, "", none, {}, {}, {}, {}},
        {"/te/image",
         {S("../a.png")},
         "IGNORED remote load image ../a.png",
         aqua,
         {},
         {},
         {},
         [&] { return app->imageName == shown; }},
        {"/te/image",
         {S(blank)},
         "IGNORED remote load image " + blank,
         aqua,
         {},
         {},
         {},
         [&] { return app->imageName == shown && app->analyzer.melodies.size() >= 2; }},
        {"/te/image", {}, "IGNORED remote load image ", aqua, {}, {}, {}, {}},
        {"/te/image", {I(1)}, "IGNORED remote load image ", aqua, {}, {}, {}, {}},
        {"/te/image",
         {S(picture)},
         "remote load image " + picture,
         gray,
         {"image " + picture},
         {},
         {},
         [&] { return app->imageName == picture; }},
        {"/te/scale",
         {S(missingScale)},
         "IGNORED remote load scale " + missingScale,
         aqua,
         {},
         {},
         {},
         {}},
        {"/te/scale", {}, "IGNORED remote load scale ", aqua, {}, {}, {}, {}},
        {"/te/scale",
         {S("bad.scl")},
         "IGNORED remote load scale bad.scl",
         aqua,
         {},
         {},
         loadFive,
         keepsFive},
        {"/te/scale",
         {S("short.scl")},
         "IGNORED remote load scale short.scl",
         aqua,
         {},
         {},
         loadFive,
         keepsFive},
        {"/te/scale",
         {S("five.scl")},
         "remote load scale five.scl",
         gray,
         {"scale five.scl"},
         {},
         {},
         [&] { return Scale::getNumNotes() == 5; }},
        {"/te/midi/control", {I(7), I(100)}, "", none, {}, {"176 ch0 p0 v0 c7=100" + ch}, {}, {}},
        {"/te/midi/control", {I(7)}, "", none, {}, {"176 ch0 p0 v0 c7=0" + ch}, {}, {}},
        {"/te/midi/control",
         {S("7"), F(99.9f)},
         "",
         none,
         {},
         {"176 ch0 p0 v0 c0=99" + ch},
         {},
         {}},
        {"/te/midi/control", {I(128), I(1)}, "", none, {}, {}, {}, {}},
        {"/te/midi/note",
         {I(1), I(2), I(60), I(90)},
         "",
         none,
         {},
         {"144 ch2 p60 v90 c0=0" + ch},
         {},
         {}},
        {"/te/midi/note",
         {I(0), I(1), I(60), I(0)},
         "",
         none,
         {},
         {"128 ch1 p60 v0 c0=0" + ch},
         {},
         {}},
        {"/te/midi/note", {}, "", none, {}, {"128 ch0 p0 v0 c0=0" + ch}, {}, {}},
        {"/te/midi/note",
         {S("on"), I(1), F(61.5f)},
         "",
         none,
         {},
         {"128 ch1 p61 v0 c0=0" + ch},
         {},
         {}},
        {"/te/midi/note", {I(1), I(17), I(60), I(90)}, "", none, {}, {}, {}, {}},
        {"/te/midi/note", {I(1), I(1), I(-1), I(90)}, "", none, {}, {}, {}, {}},
        {"/te/serial", {I(65)}, "remote serial 65", gray, {}, {}, {}, {}},
        {"/te/serial", {}, "remote serial 0", gray, {}, {}, {}, {}},
        {"/te/serial", {F(7.9f)}, "remote serial 7", gray, {}, {}, {}, {}},
        {"/te/serial", {I(256)}, "", none, {}, {}, {}, {}},
    };
    // Each row runs from reset(), so it sees only its own before step. The label is the address
    // plus the row's index.
    for (const Case& c : cases) {
        std::string label = c.address + " #" + std::to_string(&c - &cases[0]);
        reset();
        if (c.before)
            c.before();
        ofxOscMessage m = message(c.address, c.args);
        CaptureStdout();
        // The call must report every table address as handled, even in a row it refuses or
        // ignores.
        bool handled = app->newOscMessage(m);
        // A picture comes with a later frame, and its notice with it.
        finishLoad(*app);
        GetCapturedStdout();
        EXPECT_TRUE(handled) << label;
        std::string text;
        ofColor color;
        ASSERT_TRUE(app->info.visible(text, color)) << label;
        if (c.notice.empty()) {
            EXPECT_EQ(text, sentinel) << label;
        } else {
            EXPECT_EQ(text, c.notice) << label;
            EXPECT_TRUE(color == c.color) << label;
        }
        // Peer calls keep the raw text, as the svalue row with an escape code shows, while the
        // notice escapes it.
        EXPECT_EQ(recorded.peers.calls, c.recorded) << label;
        EXPECT_EQ(watcher->midi, c.midi) << label;
        // mirrored is cleared in reset, so any call here came from this row.
        EXPECT_TRUE(mirrored.calls.empty()) << label << ": a peer's command went back out";
        if (c.holds) {
            EXPECT_TRUE(c.holds()) << label;
        }
    }
}

TEST_F(OscCommands, OtherAddressesAreWrittenOutAndRefused) {
    struct Other {
        std::vector<Arg> args;
        std::string address, line;
    };
    // The printed line is the address, a colon, then each argument as type:value with no
    // separator. Control bytes are escaped as \xHH in both the address and the texts. "/te/KEY"
    // and "/te/key/" are no commands, since only the exact table addresses match.
    const Other others[] = {
        {{I(1), F(2.5f)}, "/te/other", "/te/other: int32:1float:2.5\n"},
        {{S("a\x1b")}, "/te/KEY", "/te/KEY: string:a\\x1B\n"},
        {{}, "/te/key/", "/te/key/: \n"},
        {{I(-3)}, "\x07", "\\x07: int32:-3\n"},
    };
    // A manual clock, advanced by the full report period before each message, makes every unknown
    // address print. It is cleared with ofSetClock(nullptr) at the end.
    ofManualClock clock(1000);
    ofSetClock(&clock);
    for (const Other& o : others) {
        reset();
        clock.advance(testApp::unknownOscReportEveryMs);
        ofxOscMessage m = message(o.address, o.args);
        CaptureStdout();
        EXPECT_FALSE(app->newOscMessage(m)) << o.line;
        EXPECT_EQ(GetCapturedStdout(), o.line);
        std::string text;
        ofColor color;
        ASSERT_TRUE(app->info.visible(text, color));
        EXPECT_EQ(text, sentinel);
        EXPECT_TRUE(recorded.peers.calls.empty());
    }
    ofSetClock(nullptr);
}

// A flood of addresses that are no command, all different, reaches the console as one line a
// second.
TEST_F(OscCommands, OtherAddressesAreWrittenOutOnceASecond) {
    struct Step {
        int advanceMs, messages, lines;
    };
    const int period = testApp::unknownOscReportEveryMs;
    // Traced: the first step is a full period on, so 1000 messages print one line. A period less 1
    // later, nothing prints. 1 more makes a full period since that line, so one prints. With no
    // time passed, none prints. After five periods, three messages print only one line.
    const Step steps[] = {
        {period, 1000, 1}, {period - 1, 1000, 0}, {1, 1, 1}, {0, 1, 0}, {5 * period, 3, 1},
    };
    ofManualClock clock(1000);
    ofSetClock(&clock);
    int sent = 0;
    for (const Step& step : steps) {
        clock.advance(step.advanceMs);
        CaptureStdout();
        for (int i = 0; i < step.messages; ++i) {
            // Each address differs, so the limit holds across addresses, not per address.
            ofxOscMessage m = message("/flood/" + std::to_string(sent++), {I(i)});
            EXPECT_FALSE(app->newOscMessage(m));
        }
        std::string printed = GetCapturedStdout();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), step.lines)
            << "step " << &step - steps << ": " << printed;
    }
    ofSetClock(nullptr);
}

// Valid messages mutated at random (seeded): arguments dropped, retyped, or set to extreme
// values, texts with path parts and control characters, addresses changed. The program takes
// them all, never sends a peer's command back out, and answers exactly the table's addresses.
TEST_F(OscCommands, SeededMutationsOfValidMessages) {
    // One accepted message per table address. Each run takes one, may change it, and sends it.
    const std::vector<std::pair<std::string, std::vector<Arg>>> valid = {
        {"/te/melody/play", {I(b)}},
        {"/te/melody/pause", {I(b)}},
        {"/te/key", {I('r'), I(b)}},
        {"/te/value", {I(volumeId), I(b), F(10)}},
        {"/te/svalue", {I(destId), I(a), S("midi")}},
        {"/te/select", {I(b)}},
        {"/te/goto", {F(100), F(100)}},
        {"/te/image", {S(picture)}},
        {"/te/scale", {S("five.scl")}},
        {"/te/midi/control", {I(7), I(100)}},
        {"/te/midi/note", {I(1), I(1), I(60), I(90)}},
        {"/te/serial", {I(65)}},
    };
    const float floats[] = {0.f,
                            -1.f,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            0.5f};
    // Ints around byte and 16-bit edges and the int32 limits.
    const int ints[] = {0, -1, 1, 127, 128, 255, 256, 0x7fff, 0x8000, INT32_MAX, INT32_MIN};
    // Texts that try parent and absolute paths, hidden names, a subfolder, an escape code and an
    // overlong string, besides names that exist.
    const std::string texts[] = {
        "",         "..",    "../five.scl", "/etc/passwd",         ".hidden",        "a/b",
        "five.scl", picture, "\x1b[31m",    std::string(300, 'x'), "nonexistent.png"};
    // A fixed seed gives the same message sequence on every run, so a failure can be repeated.
    std::mt19937 random(20261214);
    auto pick = [&random](auto& options) {
        // options binds by reference to a built-in array, so the sizeof quotient is its element
        // count.
        return options[random() % (sizeof(options) / sizeof(options[0]))];
    };
    // Each mutation picks one of four: an int (half the time from the list, otherwise -20 to 379),
    // a float from the list, a text from the list, or no change.
    auto mutate = [&](Arg& arg) {
        switch (random() % 4) {
        case 0:
            arg = I(random() % 2 ? pick(ints) : static_cast<int>(random() % 400) - 20);
            break;
        case 1:
            arg = F(pick(floats));
            break;
        case 2:
            arg = S(pick(texts));
            break;
        default:
            break;
        }
    };
    const std::string files[] = {"five.scl", "config.ini", "a.png"};
    // A fixed number of messages; the time bound only stops a run that hangs.
    const int wanted = 1000;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int runs = 0;
    std::string broken;
    CaptureStdout();
    while (runs < wanted && std::chrono::steady_clock::now() < deadline) {
        auto [address, args] = valid[random() % valid.size()];
        // Six choices. 0 keeps a random shorter prefix of the arguments; random() % size is below
        // size, so at least one is dropped. 1 mutates one argument, 2 appends a float, 3 adds "/"
        // or "x" to the address, and 4 and 5 send the message unchanged.
        int change = random() % 6;
        if (change == 0 && !args.empty())
            args.resize(random() % args.size());
        else if (change == 1 && !args.empty())
            mutate(args[random() % args.size()]);
        else if (change == 2)
            args.push_back(F(pick(floats)));
        else if (change == 3)
            address += random() % 2 ? "/" : "x";
        ofxOscMessage m = message(address, args);
        // An address is known only if it equals one of the table's exactly, so an appended "/" or
        // "x" makes it unknown.
        bool known = std::any_of(valid.begin(), valid.end(),
                                 [&](const auto& v) { return v.first == address; });
        mirrored.calls.clear();
        bool handled = app->newOscMessage(m);
        finishLoad(*app);
        // A run breaks on a handled flag that disagrees with the table, on any mirrored call, or
        // when no current melody is left. The first break stops the loop and is named in broken.
        if (handled != known || !mirrored.calls.empty() || !app->controller.getCurrentMelody()) {
            broken = address + " with " + std::to_string(args.size()) + " arguments, run " +
                     std::to_string(runs);
            break;
        }
        ++runs;
    }
    std::string printed = GetCapturedStdout();
    EXPECT_EQ(broken, "");
    // If nothing broke, all 1000 runs must have finished within the 60-second bound.
    EXPECT_TRUE(!broken.empty() || runs == wanted) << "stopped after " << runs << " messages";
    // Only the valid picture may have been loaded, so every other image text must have been
    // refused. The files in the working folder must all still exist.
    EXPECT_TRUE(app->imageName == "a.png" || app->imageName == picture) << app->imageName;
    for (const std::string& file : files)
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // Console output was captured for all runs. No raw escape byte may reach it, only escaped
    // forms.
    EXPECT_EQ(printed.find('\x1b'), std::string::npos) << "an escape code reached the console";
}

// remoteFilePath returns folder/name only for an existing regular file named bare in the folder;
// otherwise it returns an empty string.
TEST(RemoteFile, OnlyBareNamesOfRegularFiles) {
    std::string folder = makeTempFolder();
    std::ofstream(folder + "/tune.scl") << "x";
    std::ofstream(folder + "/.hidden") << "x";
    std::ofstream(folder + "/a..b") << "x";
    std::filesystem::create_directory(folder + "/sub");
    std::ofstream(folder + "/sub/inner.scl") << "x";
    // link.scl and down.scl resolve inside the folder, down.scl into its subfolder, and are
    // accepted. out.scl, up.scl, chain.scl and passwd.scl resolve outside it and are refused. They
    // get there by an absolute target, by "..", through another link, or to a system file.
    std::filesystem::create_symlink(folder + "/tune.scl", folder + "/link.scl");
    std::filesystem::create_directory(folder + "/dir.scl");
    std::string outside = makeTempFolder();
    std::ofstream(outside + "/secret.scl") << "x";
    std::string outsideName = std::filesystem::path(outside).filename().string();
    std::filesystem::create_symlink(outside + "/secret.scl", folder + "/out.scl");
    std::filesystem::create_symlink("../" + outsideName + "/secret.scl", folder + "/up.scl");
    std::filesystem::create_symlink(folder + "/out.scl", folder + "/chain.scl");
    std::filesystem::create_symlink("sub/inner.scl", folder + "/down.scl");
    std::filesystem::create_symlink("/etc/passwd", folder + "/passwd.scl");
    struct PathCase {
        std::string name;
        bool accepted;
    };
    // Names are refused when empty, "." or "..", when starting with a dot, or when containing ".."
    // anywhere (a..b). A "/" anywhere, even at the end, is refused. So are names of folders,
    // missing files and absolute paths.
    const PathCase cases[] = {
        {"tune.scl", true},
        {"link.scl", true},
        {"down.scl", true},
        {"out.scl", false},
        {"up.scl", false},
        {"chain.scl", false},
        {"passwd.scl", false},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"a..b", false},
        {"sub/inner.scl", false},
        {"sub", false},
        {"dir.scl", false},
        {"missing.scl", false},
        {"/etc/passwd", false},
        {"../" + outsideName + "/secret.scl", false},
        {outside + "/secret.scl", false},
        {"tune.scl/", false},
    };
    for (const PathCase& c : cases) {
        std::string path = remoteFilePath(folder, c.name);
        EXPECT_EQ(!path.empty(), c.accepted) << c.name;
        if (c.accepted) {
            // An accepted link comes back under its own name in the folder, not as its target's
            // path.
            EXPECT_EQ(path, folder + "/" + c.name);
        }
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(outside);
}

// peerText escapes control bytes and bytes outside valid UTF-8 as \xHH in capitals and keeps other
// multibyte UTF-8. It caps the shown length at maxPeerText and adds "..." when it cuts.
TEST(PeerText, ControlsEscapedAndLengthCapped) {
    struct TextCase {
        std::string text, shown;
    };
    // A lone 0x9B, and 0x9B after 0xC2, are escaped byte by byte. A three-byte sequence cut short
    // at the end is escaped, while the whole one before it stays. The cap counts shown characters:
    // maxPeerText-2 letters plus 0x01 would show as maxPeerText+2, so the escape is dropped whole
    // and "..." is added.
    const TextCase cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2J\r\n\t\x7f", "\\x1B[2J\\x0D\\x0A\\x09\\x7F"},
        {"\xc5\xa0kola", "\xc5\xa0kola"},
        {"\x9b"
         "2J",
         "\\x9B2J"},
        {"\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"},
        {"\xe2\x82\xac \xe2\x82", "\xe2\x82\xac \\xE2\\x82"},
        {"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
        {std::string(maxPeerText, 'x'), std::string(maxPeerText, 'x')},
        {std::string(maxPeerText + 1, 'x'), std::string(maxPeerText, 'x') + "..."},
        {std::string(maxPeerText - 2, 'x') + "\x01", std::string(maxPeerText - 2, 'x') + "..."},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(peerText(c.text), c.shown) << c.text;
}
} // namespace
