#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/Scale.h"
#include "platform/ofAppRunner.h"
#include "platform/ofKeys.h"
#include "support/ChildProcess.h"
#include "support/HeadlessApp.h"
#include "support/PictureFolder.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The files of the working folder whose names begin with prefix.
std::vector<std::string> filesStartingWith(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The program on the bundled picture, with single rests (written with their note index).
class BundledPicture : public HeadlessApp {
protected:
    std::string config() const override {
        return std::string("image=") + TE_DATA_DIR + "/image1.jpg\nmultipause=false\n";
    }

    void press(std::initializer_list<int> keys) {
        for (int key : keys)
            app->keyPressed(key);
    }

    // Restores the file and writes the collection again under prefix; the text written.
    std::string restoreAndDump(const std::string& file, const std::string& prefix) {
        CaptureStdout();
        app->loadStoredMelodies(file);
        EXPECT_TRUE(app->controller.dumpMelodies(prefix.c_str(), "0"));
        GetCapturedStdout();
        return readAll(prefix + "-0.txt");
    }

    int melodyAt(int position) {
        return (*std::next(app->analyzer.melodies.begin(), position))->id;
    }
};

// A collection edited with copies, rests, drums, settings and playing states is saved with the
// key, restored onto a fresh analysis and saved again: twice, with every line the same.
TEST_F(BundledPicture, SavedMelodiesRestoreExactlyAndRepeatably) {
    ASSERT_GE(app->analyzer.melodies.size(), 4u);
    CaptureStdout();
    int first = melodyAt(0), second = melodyAt(1), third = melodyAt(2);
    app->select(first);
    press({'3', 'r', 'z', 'p', OF_KEY_PAGE_UP, OF_KEY_PAGE_UP, '.', 'J', ';', 'a', 'T', 'V',
           OF_KEY_F11, ')'});
    app->setValue(offsetId, 123.5f, first, false);
    app->select(second);
    press({'B', 'm', 'R'});
    int copy = app->controller.getCurrentMelody()->id;
    press({'5', 'z', 'z', 'p', ':', 'u'});
    app->setValue(positionXId, 201.25f, copy, false);
    app->select(third);
    press({OF_KEY_PAGE_UP, '.', '.'});
    press({'S'});
    GetCapturedStdout();

    std::vector<std::string> saved = filesStartingWith("melodies-");
    std::vector<std::string> routes = filesStartingWith("routes-");
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(saved[0].substr(9), routes[0].substr(7)) << "one time stamp for both files";
    std::string text = readAll(saved[0]);
    const std::string copyLine = std::to_string(copy) + "," + std::to_string(second) + "=";
    for (const std::string& part :
         {std::string("!image="), std::string("\n!bpm=60\n!tick=200\n"), copyLine,
          std::string("=3rz["), std::string("port=on;"), std::string("vibr=on;"),
          std::string("drtype=1;drcnt=2;"), std::string("echo=1;"), std::string("offset=123.5;"),
          std::string("positionx=201.25;"), std::string("playing=3;"), std::string("playing=1;"),
          std::string("playing=2;"), std::string("dest=OSC;")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;

    std::string again = restoreAndDump(saved[0], "again");
    EXPECT_EQ(again, text);
    EXPECT_EQ(restoreAndDump("again-0.txt", "thrice"), text);
    // Copies made after the restore take ids of their own.
    EXPECT_GT(app->analyzer.shapeCount, copy);
}

// A save clears the temporary files that saves killed half-way left in its folder, of the
// melodies and of the routes files alike, and nothing else: not a file of another name, nor
// one that a save may still be writing.
TEST_F(BundledPicture, SavingClearsLeftoversOfKilledSaves) {
    struct Entry {
        std::string name;
        bool old, folder, held, cleared;
    };
    const Entry entries[] = {
        {"melodies-20240101-120000.txt.AbC123", true, false, false, true},
        {"melodies-20231231-235959.txt.zzzzzz", true, false, false, true},
        {"melodies-20240101-120000.txt.AbC12", true, false, false, false},
        {"melodies-20240101-120000.txt.AbC1234", true, false, false, false},
        {"melodies-20240101-120000.txt.AbC-23", true, false, false, false},
        {"melodies-2024-120000.txt.AbC123", true, false, false, false},
        {"melodies-20240101-120000.txtxAbC123", true, false, false, false},
        {"xmelodies-20240101-120000.txt.AbC123", true, false, false, false},
        {"routes-20240101-120000.txt.AbC123", true, false, false, true},
        {"routes-20231231-235959.txt.zzzzzz", true, false, false, true},
        {"routes-20240101-120000.txt.AbC12", true, false, false, false},
        {"xroutes-20240101-120000.txt.AbC123", true, false, false, false},
        {"routes-20240101-120000.txt", true, false, false, false},
        {"routes-20240101-120001.txt.Fresh1", false, false, false, false},
        {"routes-20240101-120002.txt.Held01", true, false, true, false},
        {"tconfig.ini.AbC123", true, false, false, false},
        {"melodies-20240101-120000.txt", true, false, false, false},
        {"melodies-20240101-120001.txt.Fresh1", false, false, false, false},
        {"melodies-20240101-120002.txt.Held01", true, false, true, false},
        {"melodies-20240101-120003.txt.Dir123", true, true, false, false},
    };
    std::vector<int> held;
    for (const Entry& e : entries) {
        if (e.folder) {
            ASSERT_EQ(mkdir(e.name.c_str(), 0755), 0);
        } else {
            writeAll(e.name, "left over");
        }
        if (e.old) {
            struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 120, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, e.name.c_str(), times, 0), 0);
        }
        if (e.held) {
            held.push_back(open(e.name.c_str(), O_RDONLY));
            ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
        }
    }
    CaptureStdout();
    press({'S'});
    GetCapturedStdout();
    size_t kept = 0;
    for (const Entry& e : entries) {
        EXPECT_EQ(std::filesystem::exists(e.name), !e.cleared) << e.name;
        kept += !e.cleared && e.name.rfind("melodies-", 0) == 0;
    }
    EXPECT_EQ(filesStartingWith("melodies-").size(), kept + 1) << "the file saved";
    for (int fd : held)
        close(fd);
}

// The key names both files it saved on the info line; where none can be made (/proc, even for
// root) it names each failure.
TEST_F(BundledPicture, SaveKeyShowsItsFilesOrEachFailure) {
    app->select(melodyAt(0));
    press({'3'});
    std::string shown;
    ofColor colour;
    CaptureStdout();
    press({'S'});
    GetCapturedStdout();
    std::vector<std::string> saved = filesStartingWith("melodies-");
    std::vector<std::string> routes = filesStartingWith("routes-");
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(routes.size(), 1u);
    ASSERT_TRUE(app->info.visible(shown, colour));
    EXPECT_EQ(shown, "saved " + saved[0] + " and " + routes[0]);

    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path("/proc");
    CaptureStdout();
    press({'S'});
    std::string output = GetCapturedStdout();
    std::filesystem::current_path(here);
    ASSERT_TRUE(app->info.visible(shown, colour));
    // One time stamp (%Y%m%d-%H%M%S) for both files.
    const std::string head = "cannot write melodies-", middle = ".txt; cannot write routes-";
    size_t split = shown.find(middle);
    ASSERT_NE(split, std::string::npos) << shown;
    std::string stamp = shown.substr(head.size(), split - head.size());
    EXPECT_EQ(stamp.size(), 15u) << shown;
    EXPECT_EQ(shown, head + stamp + middle + stamp + ".txt");
    EXPECT_EQ(colour, ofColor::red);
    EXPECT_NE(output.find("cannot write melodies-"), std::string::npos) << output;
}

TEST_F(BundledPicture, UnwritableFolderIsReportedAsAFailure) {
    CaptureStdout();
    app->select(melodyAt(0));
    press({'3'});
    bool melodies = app->controller.dumpMelodies("missing/melodies", "1");
    bool routes = app->controller.dumpRoutes("missing/routes", "1", "x");
    std::string output = GetCapturedStdout();
    EXPECT_FALSE(melodies);
    EXPECT_FALSE(routes);
    EXPECT_NE(output.find("cannot write missing/melodies-1.txt\n"), std::string::npos) << output;
    EXPECT_NE(output.find("cannot write missing/routes-1.txt\n"), std::string::npos) << output;
    std::string shown;
    ofColor colour;
    ASSERT_TRUE(app->info.visible(shown, colour));
    EXPECT_EQ(shown, "cannot write missing/routes-1.txt");
}

// The program on a small picture of a few shapes, melodies playing when restored without a
// playing state.
class StoredLines : public HeadlessApp {
protected:
    std::string config() const override { return "image=a.png\nautoplay=true\n"; }

    // Restores a file of the lines; what the console got.
    std::string restore(const std::string& lines) {
        writeAll("lines.txt", lines);
        CaptureStdout();
        restored = app->controller.restoreMelodies("lines.txt");
        return GetCapturedStdout();
    }

    std::string restored;
};

// The older "|" form: volume and channel, then presses of the drum type and count keys, which
// are capped to what they can change; with neither, the melody plays.
TEST_F(StoredLines, OlderFormSetsVolumeChannelAndDrums) {
    ASSERT_EQ(DrumKit::numDrumTypes, 4);
    struct Case {
        const char* numbers;
        int volume, channel, typeIndex, hits;
        bool playing;
    };
    const Case cases[] = {
        {"|5|259", 5, 259, -1, -1, true},
        {"|5", 5, -1, -1, -1, true},
        {"|5|259|2|1", 5, 259, 2, 1, false},
        {"|5|259|3", 5, 259, 3, 0, false},
        {"|0x10|010|99999|99999", 16, 8, 3, DrumKit::maxHits, false},
        {"|-4|7|-2|-9", -4, 7, -1, -1, false},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        app->loadImage("a.png", false);
        finishLoad(*app);
        GetCapturedStdout();
        Melody* m = app->controller.getCurrentMelody();
        std::string output = restore(std::to_string(m->id) + "=" + c.numbers + "\n");
        m = app->controller.getMelody(m->id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->veloOffset, c.volume) << c.numbers;
        EXPECT_EQ(m->instrument, c.channel) << c.numbers;
        EXPECT_EQ(m->drumState ? m->drumState->typeIndex : -1, c.typeIndex) << c.numbers;
        EXPECT_EQ(m->drumState && c.hits >= 0 ? m->drumState->hits : -1, c.hits) << c.numbers;
        EXPECT_EQ(!m->paused, c.playing) << c.numbers;
    }
}

// A channel is set once the line's destination is: one the destination cannot take is reported
// and leaves the channel as it was.
TEST_F(StoredLines, ChannelsAreTakenForTheDestinationOfTheirLine) {
    struct Case {
        const char* settings;
        int channel;
        const char* report;
    };
    const Case cases[] = {
        {"=?ch=17;dest=AUDIO;", 17, nullptr},
        {"=?ch=258;dest=MIDI;", 258, nullptr},
        {"=?ch=17;dest=MIDI;", 5, "ignored ch=17\n"},
        {"=?ch=-2147483648;dest=AUDIO;", 5, "ignored ch=-2147483648\n"},
        {"=|3|-7", 5, "ignored ch=-7\n"},
    };
    int id = app->controller.getCurrentMelody()->id;
    for (const Case& c : cases) {
        Melody* m = app->controller.getMelody(id);
        m->setDest("MIDI");
        m->instrument = 5;
        mirrored.calls.clear();
        recorded.peers.calls.clear();
        std::string output = restore(std::to_string(id) + c.settings + "\n");
        // Set directly: no value 16 goes to the peers or into a recording.
        for (const std::vector<std::string>* calls : {&mirrored.calls, &recorded.peers.calls})
            for (const std::string& call : *calls)
                EXPECT_NE(call.rfind("value 16 ", 0), 0u) << c.settings << ": " << call;
        m = app->controller.getMelody(id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->instrument, c.channel) << c.settings;
        if (c.report)
            EXPECT_NE(output.find(c.report), std::string::npos) << c.settings << "\n" << output;
        else
            EXPECT_EQ(output.find("ignored"), std::string::npos) << c.settings << "\n" << output;
    }
}

// Bad files and lines: a clear line each for what is not understood, a line without an id
// and a value that is no number read silently, the rest of the file still applied, nothing
// else changed.
TEST_F(StoredLines, BadFilesAndLinesAreReportedAndSkipped) {
    size_t count = app->analyzer.melodies.size();
    ASSERT_GE(count, 2u);
    int a = (*app->analyzer.melodies.begin())->id;
    int b = (*std::next(app->analyzer.melodies.begin()))->id;
    std::string id = std::to_string(a);

    app->controller.getMelody(a)->veloOffset = 5;
    std::string output = restore(id + "=q?vol=abc;foo=1;x;ch=258;=;quality=7\n");
    Melody* m = app->controller.getMelody(a);
    EXPECT_EQ(restored, "lines.txt");
    EXPECT_EQ(m->instrument, 258);
    EXPECT_EQ(m->quality, 7);
    EXPECT_EQ(m->veloOffset, 0) << "a value that is no number reads as 0";
    for (const char* line : {"ignored q\n", "ignored foo : 1\n", "ignored x\n", "ignored =\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
    EXPECT_EQ(output.find("ignored vol"), std::string::npos) << output;

    struct Case {
        std::string lines, message, absent;
        int channelNotSet;
    };
    const Case cases[] = {
        // A copy of a parent never seen: its line, and every later one, finds nothing.
        {"90,77=?ch=1;\n" + id + "=?ch=2;\n",
         "not found parent 77\nnot found melody 90\n" + id + "=?ch=2;\nnot found melody " + id +
             "\n",
         "", 2},
        // Out of list order: the earlier melody is not found after the later one.
        {std::to_string(b) + "=?ch=3;\n" + id + "=?ch=4;\n", "not found melody " + id + "\n", "",
         4},
        // No id, skipped without a message; a header line after the first melody line; a line
        // without "=".
        {"abc=rs?vol=3;\n" + id + "=?ch=5;\n!bpm=80\nnothing here\n",
         "abc=rs?vol=3;\n" + id + "=?ch=5;\n!bpm=80\n", "ignored", -2},
        {id + "=?ch=6;\n!bpm=80\n", id + "=?ch=6;\n!bpm=80\n", "ignored", -2},
        // A rest whose note index cannot be read is still made.
        {"!colour=red\n" + id + "=z[x]p?ch=7;\n",
         "Unknown colour : red\n" + id + "=z[x]p?ch=7;\nignored p\n", "ignored z", -2},
    };
    for (const Case& c : cases) {
        output = restore(c.lines);
        EXPECT_NE(output.find(c.message), std::string::npos) << c.lines << "\n" << output;
        if (!c.absent.empty()) {
            EXPECT_EQ(output.find(c.absent), std::string::npos) << c.lines << "\n" << output;
        }
        EXPECT_NE(app->controller.getMelody(a)->instrument, c.channelNotSet) << c.lines;
        EXPECT_EQ(app->analyzer.melodies.size(), count) << c.lines;
    }
    EXPECT_EQ(app->bpm, 60);
    EXPECT_EQ(app->controller.getMelody(a)->instrument, 7);
    EXPECT_EQ(app->controller.getMelody(a)->history, "z");

    output = restore("");
    EXPECT_EQ(restored, "lines.txt");
    CaptureStdout();
    restored = app->controller.restoreMelodies("no-such-file.txt");
    output = GetCapturedStdout();
    EXPECT_EQ(restored, "");
    EXPECT_EQ(output, "restoring melodies from no-such-file.txt\ncannot read no-such-file.txt\n");
    EXPECT_EQ(app->analyzer.melodies.size(), count);
}

// Control characters in a file reach the console escaped, in every line that shows the file's
// text; a long melody line is shown whole.
TEST_F(StoredLines, ControlCharactersOfTheFileAreEscapedOnTheConsole) {
    std::string id = std::to_string((*app->analyzer.melodies.begin())->id);
    std::string longItem = "ch=1;" + std::string(200, ' ') + ";";
    struct Case {
        std::string lines, shown;
    };
    const Case cases[] = {
        {"!col\x1b=\x07\n", "Unknown col\\x1B : \\x07\n"},
        {id + "=?\x1b[2J=1;\n", id + "=?\\x1B[2J=1;\n"},
        {id + "=?a\x07"
              "b;\n",
         "ignored a\\x07b\n"},
        {id + "=?k\x1b=v\x07;\n", "ignored k\\x1B : v\\x07\n"},
        {id + "=\x1b?ch=1;\n", "ignored \\x1B\n"},
        {id + "=?" + longItem + "\x01\n", id + "=?" + longItem + "\\x01\n"},
    };
    for (const Case& c : cases) {
        std::string output = restore(c.lines);
        EXPECT_NE(output.find(c.shown), std::string::npos) << c.shown << " in\n" << output;
        for (char control : {'\x1b', '\x07', '\x01'})
            EXPECT_EQ(output.find(control), std::string::npos) << c.shown;
    }
}

// Raises a termination signal when the restore presses the key for the presses-th time.
class SignalAtKey : public RecordingCommander {
public:
    SignalAtKey(int key, int presses) : signalled(key), left(presses) {}
    void key(int key) override {
        if (key == signalled && --left == 0)
            std::raise(SIGTERM);
    }

private:
    const int signalled;
    int left;
};

// A termination signal during a long restore ends it at once, so the program can close:
// neither a further line nor a further key of the line is applied. The signal comes before
// the restore, or between two keys of a line (with the 3rd of its 200,000 rests).
TEST_F(StoredLines, ATerminationSignalStopsTheRestore) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer never delivers a signal raised in a forked child";
#endif
    int id = (*app->analyzer.melodies.begin())->id;
    int second = (*std::next(app->analyzer.melodies.begin()))->id;
    size_t notes = app->controller.getMelody(id)->notes.size();
    size_t secondNotes = app->controller.getMelody(second)->notes.size();
    writeAll("lines.txt", std::to_string(id) + "=" + std::string(200000, 'z') + "\n" +
                              std::to_string(second) + "=zz\n");
    struct Case {
        const char* what;
        int rests; // the rests the signal lets through; -1: signalled before the restore
    };
    for (const Case& c : {Case{"before the restore", -1}, Case{"between keys of a line", 3}}) {
        ChildResult r = runInChild([&] {
            ofInstallSignalHandlers();
            SignalAtKey signaller('z', c.rests);
            app->recorder = &signaller;
            if (c.rests < 0)
                std::raise(SIGTERM);
            CaptureStdout();
            app->controller.restoreMelodies("lines.txt");
            GetCapturedStdout();
            Melody* m = app->controller.getMelody(id);
            std::cout << "notes " << m->notes.size() << " rests "
                      << std::count(m->history.begin(), m->history.end(), 'z') << " second "
                      << app->controller.getMelody(second)->notes.size() << std::endl;
            endChild(0);
        });
        ASSERT_TRUE(r.exited) << c.what << "\n" << r.output;
        std::string applied = c.rests < 0 ? "notes " + std::to_string(notes) + " "
                                          : "rests " + std::to_string(c.rests) + " ";
        EXPECT_NE(r.output.find(applied), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(" second " + std::to_string(secondNotes) + "\n"), std::string::npos)
            << c.what << "\n"
            << r.output;
    }
}

// A stored history of 200,000 keys that each add notes: the melody grows to its bound, the
// keys past it are skipped with one line and kept out of the history.
TEST_F(StoredLines, LongHistoryOfGrowingKeysStopsAtTheBound) {
    struct Case {
        const char* name;
        char key;
        bool multiPause;
    } cases[] = {
        {"rests before every sixth note", 'z', true},
        {"one rest before the current note", 'z', false},
        {"splits", 's', true},
    };
    int id = (*app->analyzer.melodies.begin())->id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Melody::multiPause = c.multiPause;
        std::string output = restore(std::to_string(id) + "=" + std::string(200000, c.key) + "\n");
        Melody* m = app->controller.getMelody(id);
        ASSERT_NE(m, nullptr);
        EXPECT_LE(m->notes.size(), Melody::maxNotes);
        EXPECT_LE(static_cast<size_t>(std::count(m->history.begin(), m->history.end(), c.key)),
                  Melody::maxNotes);
        size_t lines = 0;
        for (size_t at = output.find("ignored"); at != std::string::npos;
             at = output.find("ignored", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u);
    }
    Melody::multiPause = true;
}

// A file naming a picture or tuning that cannot be loaded is refused before any of it is
// applied: the picture in use, its melodies, the tuning in use and the rest of the file's
// settings stay as they were, nothing is passed on, and the program goes on.
TEST_F(StoredLines, UnloadablePictureOrTuningRefusesTheFile) {
    writeAll("blank.png", "");
    writeAll("five.scl", "! five.scl\nfive steps\n5\n240.0\n480.0\n720.0\n960.0\n2/1\n");
    writeAll("two.scl", "two steps\n2\n600.0\n2/1\n");
    writeAll("bad.scl", "bad\n-3\n");
    CaptureStdout();
    app->loadScale("five.scl", false);
    GetCapturedStdout();
    size_t count = app->analyzer.melodies.size();
    int a = (*app->analyzer.melodies.begin())->id;
    const char* headers[] = {"!image=missing.png\n", "!image=blank.png\n", "!scale=missing.scl\n",
                             "!scale=bad.scl\n", "!scale=two.scl\n!image=missing.png\n"};
    for (const char* header : headers) {
        recorded.peers.calls.clear();
        mirrored.calls.clear();
        std::string output =
            restore(std::string(header) + "!bpm=90\n" + std::to_string(a) + "=?ch=9;\n");
        EXPECT_EQ(restored, "") << header;
        EXPECT_NE(output.find(", melodies not restored\n"), std::string::npos) << output;
        EXPECT_EQ(app->imageName, "a.png") << header;
        EXPECT_EQ(app->analyzer.melodies.size(), count) << header;
        EXPECT_EQ(Scale::m_ScaleFile, "five.scl") << header;
        EXPECT_EQ(Scale::m_NumNotes, 5) << header;
        EXPECT_EQ(app->bpm, 60) << header;
        EXPECT_NE(app->controller.getMelody(a)->instrument, 9) << header;
        EXPECT_EQ(recorded.peers.calls, std::vector<std::string>()) << header;
        EXPECT_EQ(mirrored.calls, std::vector<std::string>()) << header;
    }
    Scale::loadScale(nullptr);
}

// The routes file of a small picture: its size and cleaned name, then each melody that has a
// channel number or drums with its centre, the colour there and its outline.
TEST(RoutesFile, GoldenText) {
    PictureFolder folder;
    cv::Mat picture(8, 10, CV_8UC3, cv::Scalar(0, 0, 0));
    picture.at<cv::Vec3b>(2, 3) = cv::Vec3b(0, 0, 255);
    ofImage image;
    ASSERT_TRUE(image.loadImage(folder.write("small.png", picture)));
    std::list<Melody*> melodies;
    Melody sounding(3), silent(4), drumming(7);
    sounding.instrument = 258;
    sounding.center = ofVec3f(3.5f, 2.25f);
    sounding.points = {ofVec3f(1, 1), ofVec3f(5.5f, 1), ofVec3f(5, 4)};
    silent.points = sounding.points;
    drumming.drumState = new DrumInfo();
    drumming.drumState->hits = 2;
    drumming.center = ofVec3f(20, -3);
    drumming.points = {ofVec3f(1e7f, 0.000125f)};
    melodies = {&sounding, &silent, &drumming};
    Controller controller;
    controller.image = &image;
    controller.melodies = &melodies;
    std::string prefix = folder.path("routes"), file = prefix + "-1.txt";
    ASSERT_TRUE(controller.dumpRoutes(prefix.c_str(), "1", "small\x01name\n.png"));
    EXPECT_EQ(readAll(file), "10,8 | small name .png\n"
                             "3|3.5,2.25|16711680|3|(1,1)(5.5,1)(5,4)\n"
                             "7|20,-3|0|1|(1e+07,0.000125)\n");
    ASSERT_TRUE(controller.dumpRoutes(prefix.c_str(), "1", nullptr));
    EXPECT_EQ(readAll(file).substr(0, 10), "10,8 | \n3|");
}
} // namespace
