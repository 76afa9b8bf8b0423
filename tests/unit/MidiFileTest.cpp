/*
 * Checks that MidiFile writes a standard MIDI file byte for byte. Each writer case fills a fresh
 * MidiFile, writes it into the fixture's temporary folder and compares the bytes with fileWith,
 * which assembles the expected file from the fixed header, the fixed tempo, key and time events,
 * the case's events and the end of track. Other tests parse the result with MidiFileReader to
 * check for one track of format 0 with division 16, and check a long track's length field. The
 * last tests check that an existing file is replaced and that a failed write returns false and
 * leaves nothing behind.
 */
#include "playback/MidiFile.h"
#include "support/MidiFileReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Header chunk, then the track chunk's name; the track length follows.
const MidiFileBytes headerBytes = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00,
                                   0x00, 0x00, 0x01, 0x00, 0x10, 0x4D, 0x54, 0x72, 0x6B};
// Tempo 1,000,000 us a quarter, key signature C major, time signature 4/4 (48 clocks a click,
// 8 thirty-seconds a quarter).
const MidiFileBytes fixedEvents = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x59, 0x02,
                                   0x00, 0x00, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x30, 0x08};
// End of track with delta 1, as the empty-file test reads it back; with the 21 fixed bytes it
// makes the 25 bytes of an empty track.
const MidiFileBytes endOfTrack = {0x01, 0xFF, 0x2F, 0x00};

// The whole file that holds events after the fixed ones, its track length written out.
MidiFileBytes fileWith(const MidiFileBytes& events) {
    // The track length counts every byte after the length field: with no events, 21 + 0 + 4 = 25.
    size_t length = fixedEvents.size() + events.size() + endOfTrack.size();
    MidiFileBytes file = headerBytes;
    // Writes the length most significant byte first: 25 becomes 00 00 00 19, and 90025 becomes 00
    // 01 5F A9.
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.insert(file.end(), fixedEvents.begin(), fixedEvents.end());
    file.insert(file.end(), events.begin(), events.end());
    file.insert(file.end(), endOfTrack.begin(), endOfTrack.end());
    return file;
}

class MidiFileWriter : public ::testing::Test {
protected:
    // remove_all deletes the folder together with whatever a test left in it.
    void TearDown() override { fs::remove_all(folder); }
    // Set when the fixture is constructed, so each test gets a folder of its own.
    std::string folder = makeTempFolder();
};

struct WriterCase {
    const char* name;
    // Calls made on a fresh MidiFile; events holds the bytes expected between the fixed events and
    // the end of track.
    std::function<void(MidiFile&)> fill;
    MidiFileBytes events;
};

TEST_F(MidiFileWriter, EventsAfterTheFixedOnes) {
    // Deltas are variable-length, seven bits a byte with the high bit set on all but the last: 200
    // = 1 * 128 + 72 becomes 81 48. Deltas are clamped to 0..0x0FFFFFFF, the largest that four
    // bytes can hold.
    const WriterCase cases[] = {
        {"no events", [](MidiFile&) {}, {}},
        {"a quarter note",
         [](MidiFile& f) {
             f.noteOn(0, 60, 100);
             f.noteOff(16, 60);
         },
         {0x00, 0x90, 0x3C, 0x64, 0x10, 0x80, 0x3C, 0x00}},
        {"delta 127, the largest of one byte",
         [](MidiFile& f) { f.noteOff(127, 1); },
         {0x7F, 0x80, 0x01, 0x00}},
        {"delta 128 takes two bytes",
         [](MidiFile& f) { f.noteOff(128, 1); },
         {0x81, 0x00, 0x80, 0x01, 0x00}},
        {"delta 200", [](MidiFile& f) { f.noteOff(200, 60); }, {0x81, 0x48, 0x80, 0x3C, 0x00}},
        {"delta 16383, the largest of two bytes",
         [](MidiFile& f) { f.noteOff(16383, 1); },
         {0xFF, 0x7F, 0x80, 0x01, 0x00}},
        {"delta 16384 takes three bytes",
         [](MidiFile& f) { f.noteOff(16384, 1); },
         {0x81, 0x80, 0x00, 0x80, 0x01, 0x00}},
        {"delta 0x0FFFFFFF, the largest of four bytes",
         [](MidiFile& f) { f.noteOff(0x0FFFFFFF, 1); },
         {0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x01, 0x00}},
        {"a longer delta is written as the largest",
         [](MidiFile& f) { f.noteOff(0x10000000, 1); },
         {0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x01, 0x00}},
        {"a negative delta is written as 0",
         [](MidiFile& f) { f.noteOn(-5, 60, 1); },
         {0x00, 0x90, 0x3C, 0x01}},
        {"pitch and velocity above 127 are 127",
         [](MidiFile& f) { f.noteOn(0, 200, 300); },
         {0x00, 0x90, 0x7F, 0x7F}},
        {"pitch and velocity below 0 are 0",
         [](MidiFile& f) { f.noteOn(0, -3, -1); },
         {0x00, 0x90, 0x00, 0x00}},
        {"note-off pitch above 127 is 127",
         [](MidiFile& f) { f.noteOff(0, 128); },
         {0x00, 0x80, 0x7F, 0x00}},
        {"program", [](MidiFile& f) { f.progChange(5); }, {0x00, 0xC0, 0x05}},
        {"program 127", [](MidiFile& f) { f.progChange(127); }, {0x00, 0xC0, 0x7F}},
        {"program above 127 or unassigned is not written",
         [](MidiFile& f) {
             // Neither call adds bytes: a program outside 0..127 is dropped rather than clamped.
             f.progChange(128);
             f.progChange(-1);
         },
         {}},
        {"controller", [](MidiFile& f) { f.controlChange(21, 63); }, {0x00, 0xB0, 0x15, 0x3F}},
        {"controller value kept within 0..127",
         [](MidiFile& f) {
             // The value is clamped into 0..127, while the controller number is not; an
             // out-of-range number drops the event, as the next case shows.
             f.controlChange(7, 200);
             f.controlChange(7, -4);
         },
         {0x00, 0xB0, 0x07, 0x7F, 0x00, 0xB0, 0x07, 0x00}},
        {"controller number outside 0..127 is not written",
         [](MidiFile& f) {
             f.controlChange(128, 1);
             f.controlChange(-1, 1);
         },
         {}},
        {"pitch bend 4096", [](MidiFile& f) { f.pitchBend(4096); }, {0x00, 0xE0, 0x00, 0x20}},
        {"pitch bend 2048", [](MidiFile& f) { f.pitchBend(2048); }, {0x00, 0xE0, 0x00, 0x10}},
        {"pitch bend 8192 + 1", [](MidiFile& f) { f.pitchBend(8193); }, {0x00, 0xE0, 0x01, 0x40}},
        {"pitch bend kept within 0..16383",
         [](MidiFile& f) {
             // Pitch bend is written as the low seven bits, then the high seven bits: 8193 gives
             // 01 40. Out-of-range values are clamped to 16383 and 0 first.
             f.pitchBend(20000);
             f.pitchBend(-1);
         },
         {0x00, 0xE0, 0x7F, 0x7F, 0x00, 0xE0, 0x00, 0x00}},
        {"events in the order added",
         [](MidiFile& f) {
             f.progChange(33);
             f.controlChange(21, 5);
             f.pitchBend(8192);
             f.noteOn(0, 62, 90);
             f.noteOff(4, 62);
         },
         {0x00, 0xC0, 0x21, 0x00, 0xB0, 0x15, 0x05, 0x00, 0xE0, 0x00, 0x40, 0x00, 0x90, 0x3E, 0x5A,
          0x04, 0x80, 0x3E, 0x00}},
    };
    for (const WriterCase& c : cases) {
        MidiFile file;
        c.fill(file);
        // Every case writes the same name, so each write also replaces the previous case's file.
        std::string name = folder + "/case.mid";
        ASSERT_TRUE(file.writeToFile(name)) << c.name;
        // Equality covers the header, the four length bytes and every event.
        EXPECT_EQ(readFileBytes(name), fileWith(c.events)) << c.name;
    }
}

TEST_F(MidiFileWriter, EmptyFileIs47BytesAndReadsAsOneTrackOfFormat0) {
    MidiFile file;
    std::string name = folder + "/empty.mid";
    ASSERT_TRUE(file.writeToFile(name));
    MidiFileBytes bytes = readFileBytes(name);
    ASSERT_EQ(bytes.size(), 47u);
    // Bytes 18 to 21 are the track length, right after the 18 bytes of headerBytes.
    EXPECT_EQ(MidiFileBytes(bytes.begin() + 18, bytes.begin() + 22),
              (MidiFileBytes{0x00, 0x00, 0x00, 0x19}));
    MidiFileReader reader;
    ASSERT_TRUE(reader.parse(bytes)) << reader.error;
    EXPECT_EQ(reader.format, 0);
    EXPECT_EQ(reader.tracks, 1);
    EXPECT_EQ(reader.division, 16);
    // The three fixed events and the end of track.
    ASSERT_EQ(reader.events.size(), 4u);
    EXPECT_EQ(reader.events.back(), (MidiTrackEvent{1, {0xFF, 0x2F, 0x00}}));
}

TEST_F(MidiFileWriter, TrackOfMoreThan65535BytesHasAllFourLengthBytes) {
    MidiFile file;
    const int notes = 10000; // 9 bytes each: 00 90 3C 64, FF 7F 80 3C 00
    for (int i = 0; i < notes; ++i) {
        file.noteOn(0, 60, 100);
        file.noteOff(16383, 60);
    }
    std::string name = folder + "/long.mid";
    ASSERT_TRUE(file.writeToFile(name));
    MidiFileBytes bytes = readFileBytes(name);
    // 25 + 90000 = 90025 = 0x00015FA9
    EXPECT_EQ(MidiFileBytes(bytes.begin() + 18, bytes.begin() + 22),
              (MidiFileBytes{0x00, 0x01, 0x5F, 0xA9}));
    MidiFileReader reader;
    ASSERT_TRUE(reader.parse(bytes)) << reader.error;
    // Three fixed events, then a note-on and a note-off for each note, then the end of track.
    // Index 4 is the first note-off, after the first note-on at index 3.
    EXPECT_EQ(reader.events.size(), 4u + 2 * notes);
    EXPECT_EQ(reader.events[4], (MidiTrackEvent{16383, {0x80, 0x3C, 0x00}}));
}

TEST_F(MidiFileWriter, ExistingFileIsReplaced) {
    std::string name = folder + "/again.mid";
    // The old content is longer than the new file, so exact equality shows the old bytes were not
    // left at the end.
    std::ofstream(name) << "an older and much longer file than the new one will be, by far";
    MidiFile file;
    file.progChange(1);
    ASSERT_TRUE(file.writeToFile(name));
    EXPECT_EQ(readFileBytes(name), fileWith({0x00, 0xC0, 0x01}));
}

// Failures: the result says so, nothing is left under the name and no temporary file stays.
TEST_F(MidiFileWriter, FileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    fs::create_directory(folder + "/taken.mid");
    fs::create_directory(folder + "/full");
    std::ofstream(folder + "/full/inside") << "x"; // a folder that is not empty
    std::ofstream(folder + "/plain") << "x";
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"the name is a folder", folder + "/taken.mid"},
        {"the name is a folder with files", folder + "/full"},
        {"the folder does not exist", folder + "/missing/a.mid"},
        {"the folder is a file", folder + "/plain/a.mid"},
    };
    for (const Case& c : cases) {
        MidiFile file;
        file.noteOn(0, 60, 100);
        EXPECT_FALSE(file.writeToFile(c.path)) << c.name;
        // is_regular_file is false both for folders and for paths that do not exist, so this holds
        // for all four cases.
        EXPECT_FALSE(fs::is_regular_file(c.path)) << c.name;
    }
    std::vector<std::string> left;
    // Listing the whole folder shows that only the entries made above remain, so no temporary file
    // from a failed write stays.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        left.push_back(entry.path().lexically_relative(folder).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"full", "full/inside", "plain", "taken.mid"}));
}
} // namespace
