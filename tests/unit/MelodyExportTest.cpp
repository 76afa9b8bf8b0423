/*
 * Checks what Melody::writeMidi puts into a standard MIDI file. Each test builds a melody in
 * memory, exports it, writes the file into a per-test temporary folder and parses it back with
 * MidiFileReader, so the assertions compare decoded track events rather than raw bytes. The
 * fixture's note and join helpers build the expected note-on and note-off pairs. Process-wide
 * statics such as the instrument program table, the drum map and the loaded scale are set inside
 * tests and reset in TearDown. Export prints a line per note on stdout, which is captured and
 * counted in one test.
 */
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "engine/Scale.h"
#include "playback/MidiFile.h"
#include "support/MidiFileReader.h"
#include "support/ProcessStatics.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Events = std::vector<MidiTrackEvent>;

// A note as the test gives it: scale step (below 0 a rest) and duration in ticks.
struct Step {
    int note, dur;
};

class MelodyExport : public ::testing::Test {
protected:
    // Statics that a test changed, such as the instrument table, drum map and scale, are reset
    // before the next test runs, and the exported files go with their folder.
    void TearDown() override {
        resetProcessStatics();
        fs::remove_all(folder);
    }

    // A melody of the steps at velocity 100, with no dynamic, harmony or program.
    static void fill(Melody& m, const std::vector<Step>& steps) {
        // Notes sit 10 apart along x at y 20; the fourth Note argument is the sync level, left at
        // 0, and the last is the step's duration in ticks.
        float x = 10;
        for (const Step& s : steps) {
            m.notes.push_back(new Note(ofVec3f(x, 20), s.note, 100, 0, s.dur));
            x += 10;
        }
        // current must point into notes before export; quality 0 leaves steps where they are,
        // while the harmony case sets 100 to pull them to chord tones.
        m.current = m.notes.begin();
        m.width = m.height = 100;
        m.quality = 0;
        // With maxDist equal to minDist the exported velocities in these cases stay at the notes'
        // 100.
        m.maxDist = m.minDist = 10;
    }

    // Exports the melody, writes the file into the folder and reads back the events after the
    // fixed ones, without the end of track. stdout gets what the export printed.
    Events exportEvents(Melody& m) {
        MidiFile file;
        // writeMidi prints while exporting; capturing keeps that out of the test log and keeps it
        // for the bend-line count.
        testing::internal::CaptureStdout();
        name = m.writeMidi(file);
        stdoutText = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(file.writeToFile(folder + "/" + name));
        MidiFileReader reader;
        // The file is read back from disk, so what gets checked is what writeToFile produced; on
        // failure the reader's error is shown.
        EXPECT_TRUE(reader.parse(readFileBytes(folder + "/" + name))) << reader.error;
        EXPECT_GE(reader.events.size(), 4u);
        // With fewer than four events the slice below would run past the end, so an empty list is
        // returned; the EXPECT above has already failed.
        if (reader.events.size() < 4)
            return {};
        // Skips the three events every export starts with and drops the end of track, leaving only
        // what the melody added.
        return Events(reader.events.begin() + 3, reader.events.end() - 1);
    }

    // A note of pitch and velocity lasting dur ticks, straight after the one before.
    static Events note(int pitch, int velocity, int dur) {
        // Status 0x90 is note-on and 0x80 note-off on MIDI channel 1; the note-on has delta 0 and
        // the note-off comes dur ticks later, so consecutive notes follow with no gap.
        return {{0, {0x90, static_cast<std::uint8_t>(pitch), static_cast<std::uint8_t>(velocity)}},
                {dur, {0x80, static_cast<std::uint8_t>(pitch), 0x00}}};
    }
    // Concatenates event lists in order, so an expected track reads as a sequence of notes.
    static Events join(std::initializer_list<Events> parts) {
        Events all;
        for (const Events& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    // Each test gets its own fresh temporary folder.
    std::string folder = makeTempFolder();
    std::string name, stdoutText;
};

TEST_F(MelodyExport, NameIsTheMelodyIdAndTheLocalTime) {
    Melody m(42);
    fill(m, {{60, 4}});
    exportEvents(m);
    // The name is melody_, the id 42, a dash, eight digits, a dash, six digits and .mid.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(melody_42-\d{8}-\d{6}\.mid)"))) << name;
}

struct ExportCase {
    const char* name;
    std::vector<Step> steps;
    int instrument;
    int program; // configured for the instrument's port and channel; -1 none
    Events expected;
};

TEST_F(MelodyExport, NotesRestsAndProgram) {
    // Variadic wrapper so each case can list its notes without an extra pair of braces.
    auto t = [](auto... parts) { return MelodyExport::join({parts...}); };
    const ExportCase cases[] = {
        {"three notes, no program while the channel is unset",
         {{60, 4}, {62, 4}, {64, 8}},
         -1,
         -1,
         t(note(60, 100, 4), note(62, 100, 4), note(64, 100, 8))},
        {"the note before a rest at its octave's base; the rest silent for its duration",
         {{60, 4}, {62, 4}, {-1, 2}, {64, 8}},
         -1,
         -1,
         t(note(60, 100, 4), note(60, 100, 4), note(0, 0, 2), note(64, 100, 8))},
        {"the last note at its base when the first is a rest",
         {{-1, 3}, {60, 4}, {62, 4}, {65, 8}},
         -1,
         -1,
         t(note(0, 0, 3), note(60, 100, 4), note(62, 100, 4), note(60, 100, 8))},
        {"program of port 1 channel 5 first, every event on channel 1",
         {{60, 4}},
         0x0105,
         33,
         t(Events{{0, {0xC0, 33}}}, note(60, 100, 4))},
        {"no program configured", {{60, 4}}, 0x0105, -1, note(60, 100, 4)},
        {"a program above 127 is not written", {{60, 4}}, 0x0105, 200, note(60, 100, 4)},
        {"no program on an OSC channel (low byte 0)", {{60, 4}}, 0x0100, 33, note(60, 100, 4)},
        {"long durations take longer deltas",
         {{60, 200}, {-1, 16384}},
         -1,
         -1,
         t(note(60, 100, 200), note(0, 0, 16384))},
    };
    for (const ExportCase& c : cases) {
        // The program table is global, so it is cleared for each case and no program leaks into
        // the next. Index example: 0x0105 is port 1 channel 5, giving 1 * 16 + 5 - 1 = 20.
        MidiInstruments::m_Instrs.fill(-1);
        if (c.program >= 0)
            MidiInstruments::m_Instrs[(c.instrument >> 8) * 16 + (c.instrument & 0xFF) - 1] =
                c.program;
        Melody m(7);
        fill(m, c.steps);
        m.instrument = c.instrument;
        EXPECT_EQ(exportEvents(m), c.expected) << c.name;
    }
}

TEST_F(MelodyExport, PitchesAsPlayedWithHarmonyDrumsAndWithinRange) {
    struct Case {
        const char* name;
        int quality;
        bool drums;
        std::vector<Step> steps;
        Events expected;
    };
    const Case cases[] = {
        {"quality 100 pulls every note to its triad tone",
         100,
         false,
         {{61, 4}, {66, 4}, {69, 4}, {72, 4}},
         join({note(64, 100, 4), note(67, 100, 4), note(60, 100, 4), note(72, 100, 4)})},
        {"drum mode: the drum map's note of the step",
         0,
         true,
         {{3, 4}, {4, 4}},
         join({note(38, 100, 4), note(35, 100, 4)})},
        {"steps above 127 play 127", 0, false, {{140, 4}}, note(127, 100, 4)},
    };
    testing::internal::CaptureStdout();
    // A two-entry drum map; the drum case expects step 3 to give 38 and step 4 to give 35.
    // initMelos prints, which is captured and dropped.
    DrumKit::initMelos("35,38");
    testing::internal::GetCapturedStdout();
    for (const Case& c : cases) {
        Melody m(7);
        fill(m, c.steps);
        m.quality = c.quality;
        m.drumMode = c.drums;
        EXPECT_EQ(exportEvents(m), c.expected) << c.name;
        // One bend line a note, none in drum mode.
        size_t lines = std::count(stdoutText.begin(), stdoutText.end(), '\n');
        EXPECT_EQ(lines, c.drums ? 0u : c.steps.size()) << c.name << ": " << stdoutText;
    }
}

TEST_F(MelodyExport, VelocityFromDistanceAndOffsetWithinRange) {
    struct Case {
        const char* name;
        float dynamic;
        int veloOffset;
        int expected;
    };
    // The note lies 10 from the centre; distances reach from 10 to 20.
    const Case cases[] = {
        {"half the dynamic at the nearest distance", 0.5f, 0, 50},
        {"no dynamic", 0.0f, 0, 100},
        {"offset added", 0.0f, 20, 120},
        {"kept at 127", 0.0f, 50, 127},
        {"kept at 0", 0.5f, -80, 0},
    };
    for (const Case& c : cases) {
        Melody m(7);
        fill(m, {{60, 4}});
        // The only note, at (10, 20), is 10 from this centre, equal to minDist: dynamic 0.5 halves
        // 100 to 50, and an offset of -80 then takes 50 to -30, kept at 0.
        m.center = ofVec3f(10, 30);
        m.maxDist = 20;
        m.minDist = 10;
        m.dynamic = c.dynamic;
        m.veloOffset = c.veloOffset;
        m.maxVelocity = true; // live playback only
        EXPECT_EQ(exportEvents(m), note(60, c.expected, 4)) << c.name;
    }
}

TEST_F(MelodyExport, TuningAddsThePitchBendBeforeEachNote) {
    std::string path = folder + "/two.scl";
    // Scala layout: a description line, the count 2, then a fifth and an octave as ratios.
    std::ofstream(path) << "! two.scl\nTwo steps a fifth and an octave apart\n2\n3/2\n2/1\n";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Scale::loadScale(path.c_str()));
    testing::internal::GetCapturedStdout();
    Melody m(7);
    fill(m, {{4, 4}, {5, 8}});
    // Step 4: the octave's base (note 24, no bend: 8192). Step 5: a fifth above it, note 31
    // and 0.0196 semitone of bend: 8192 + 40 = 8232, bytes 0x28 0x40.
    Events expected = join({Events{{0, {0xE0, 0x00, 0x40}}}, note(24, 100, 4),
                            Events{{0, {0xE0, 0x28, 0x40}}}, note(31, 100, 8)});
    // The pitch bend 0xE0 is written low seven bits first: 8232 = 0x40 * 128 + 0x28, and 8192 =
    // 0x40 * 128 + 0x00.
    EXPECT_EQ(exportEvents(m), expected);
}
} // namespace
