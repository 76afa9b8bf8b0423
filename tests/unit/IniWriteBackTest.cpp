/*
 * Checks ofxIniSettings::set, which writes one key back to outputFilename. Each test starts in its
 * own temporary folder, writes a starting file, calls set, and then compares the file text, the
 * value held in memory and a fresh reload. The cases cover replacing a line in place, inserting
 * before the first section or at the end, CRLF files, creating a missing file, refusing values
 * with line breaks, keeping the file mode, and reporting a folder that cannot be written.
 */
#include "platform/ofxIniSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;

class IniWriteBack : public ::testing::Test {
protected:
    // mkdtemp creates a uniquely named folder and writes its name over the XXXXXX in pattern; a
    // null result means the folder could not be made.
    void SetUp() override {
        char pattern[] = "/tmp/te-ini-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        settings.outputFilename = folder + "/config.ini";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes exactly text, adding no newline; the temporary stream closes at the end of the
    // statement, so the file is complete before set reads it.
    void write(const std::string& text) { std::ofstream(settings.outputFilename) << text; }
    std::string read() {
        std::ifstream in(settings.outputFilename);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder;
    ofxIniSettings settings;
};

TEST_F(IniWriteBack, LineIsReplacedWhereItStandsOrPutBeforeTheFirstSection) {
    struct Case {
        const char* before;
        const char* after;
    };
    // The first plain midiout line is replaced where it stands, while the [pan] key and the
    // commented "#midiout" are left alone. With no such line, the new one goes before the first
    // section, or at the end after a newline is added to an unterminated last line. A CRLF file
    // keeps its "\r\n" endings, and an empty file becomes the single line.
    const Case cases[] = {
        {"# ports\nmidiout=NOTDEFINED\nbpm=90\n[pan]\nmidiout=x\n",
         "# ports\nmidiout=synth\nbpm=90\n[pan]\nmidiout=x\n"},
        {"bpm=90\n[pan]\ncamera=1\n", "bpm=90\nmidiout=synth\n[pan]\ncamera=1\n"},
        {"bpm=90\nlast line without end", "bpm=90\nlast line without end\nmidiout=synth\n"},
        {"midiout=a\r\nmidioutvelo=7\r\n#midiout=b\r\n",
         "midiout=synth\r\nmidioutvelo=7\r\n#midiout=b\r\n"},
        {"", "midiout=synth\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Each row rewrites the whole file, so a row never sees the file the previous row left.
        write(c.before);
        EXPECT_TRUE(settings.set("midiout", "synth"));
        EXPECT_EQ(read(), c.after);
        EXPECT_EQ(settings.get("midiout", ""), "synth");
        // A fresh instance must read the value back, which proves the written text parses as
        // intended.
        ofxIniSettings reloaded;
        reloaded.load(settings.outputFilename);
        EXPECT_EQ(reloaded.get("midiout", ""), "synth");
    }
}

TEST_F(IniWriteBack, MissingFileIsMadeWithTheOneLine) {
    EXPECT_TRUE(settings.set("midiout", "none"));
    EXPECT_EQ(read(), "midiout=none\n");
}

TEST_F(IniWriteBack, ValueWithALineBreakIsNeverWritten) {
    write("midiout=NOTDEFINED\n");
    testing::internal::CaptureStdout();
    // A line break could add new lines, such as a section. Here set returns false, prints "not
    // saved", leaves the file unchanged and does not keep the value, as the "unset" default shows.
    EXPECT_FALSE(settings.set("midiout", "evil\n[x]\nimage=/etc/passwd"));
    EXPECT_FALSE(settings.set("midiout", "evil\rname"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not saved"), std::string::npos);
    EXPECT_EQ(read(), "midiout=NOTDEFINED\n");
    EXPECT_EQ(settings.get("midiout", "unset"), "unset");
}

TEST_F(IniWriteBack, FileKeepsItsModeAndNoTemporaryFileIsLeft) {
    write("midiout=NOTDEFINED\n");
    // Mode 0640 differs from the usual default, so a file recreated by the write would show up in
    // the mode check.
    chmod(settings.outputFilename.c_str(), 0640);
    EXPECT_TRUE(settings.set("midiout", "synth"));
    struct stat info {};
    ASSERT_EQ(stat(settings.outputFilename.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Exactly one entry remains in the folder, so nothing set writes along the way is left beside
    // config.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(IniWriteBack, UnwritableFolderIsReportedAndTheLoadedValueStillSet) {
    // The missing subfolder makes the write fail: set returns false and prints a line containing
    // "cannot", yet get still returns the new value.
    settings.outputFilename = folder + "/missing/config.ini";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(settings.set("midiout", "synth"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot"), std::string::npos);
    EXPECT_EQ(settings.get("midiout", ""), "synth");
}
} // namespace
