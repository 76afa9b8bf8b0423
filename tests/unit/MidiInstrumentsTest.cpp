/*
 * Checks the process-wide program table in MidiInstruments. It covers how a comma-separated
 * program list fills a port's sixteen channel entries, which ports are taken, how instrument and
 * drum names are looked up, and how a packed port-and-channel number finds a program. Each fixture
 * test resets the process statics before and after. Rows within a test run in order, since the
 * table and its port count carry over from row to row.
 */
#include "engine/MidiInstruments.h"
#include "playback/MidiOut.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
// Starts every test from the table of a program with no MIDI output opened yet.
class ProgramTable : public ::testing::Test {
protected:
    void SetUp() override { resetProcessStatics(); }
    void TearDown() override { resetProcessStatics(); }

    // Assigns the programs to the port and gives what was written to standard output.
    std::string assign(int port, std::string programs) {
        testing::internal::CaptureStdout();
        MidiInstruments::assignChannels(port, out, programs);
        return testing::internal::GetCapturedStdout();
    }

    // Entries sit sixteen to a port, channel 1 first: port 1 channel 3 is index 1*16+2 = 18.
    int entry(int port, int channel) { return MidiInstruments::m_Instrs[port * 16 + channel - 1]; }

    MidiOutEx out{"te test"};
};

// Checks the starting values without the fixture's reset: no ports counted, m_Effect at 1 and
// every entry -1.
TEST(ProgramTableStart, EveryEntryStartsUnassigned) {
    EXPECT_EQ(MidiInstruments::m_InstrNum, 0);
    EXPECT_EQ(MidiInstruments::m_Effect, 1);
    for (int e : MidiInstruments::m_Instrs)
        EXPECT_EQ(e, -1);
}

TEST_F(ProgramTable, AssignChannels) {
    struct Row {
        int port;
        const char* programs;
        const char* printed;      // the program changes sent, as the console shows them
        std::vector<int> entries; // channels 1.. in order; the rest must be -1
        int instrNum;             // after this row, rows running in order
    };
    // Empty fields are skipped and spaces around a number are dropped. Text that is no number
    // becomes 0, out-of-range numbers such as 200 and -3 are kept, and fields past the sixteenth
    // are dropped. m_InstrNum is one above the highest port assigned so far: port 1 makes it 2,
    // port 0 leaves it at 2, and port 3 makes it 4 even though ",,," assigns nothing.
    const Row rows[] = {
        {1, "1,41,,74", " 1 41 74\n", {1, 41, 74}, 2},
        {0, "", "\n", {}, 2},
        {0, " 5 , x ,0,200, -3", " 5 0 0 200 -3\n", {5, 0, 0, 200, -3}, 2},
        {3, ",,,", "\n", {}, 4},
        {2,
         "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18",
         " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         4},
        {7, "128", " 128\n", {128}, 8},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(assign(r.port, r.programs), r.printed) << r.programs;
        for (int channel = 1; channel <= 16; ++channel) {
            size_t i = static_cast<size_t>(channel - 1);
            EXPECT_EQ(entry(r.port, channel), i < r.entries.size() ? r.entries[i] : -1)
                << r.programs << " channel " << channel;
        }
        EXPECT_EQ(MidiInstruments::m_InstrNum, r.instrNum) << r.programs;
    }
    // Reassigning a port replaces all its entries.
    assign(1, "9");
    EXPECT_EQ(entry(1, 1), 9);
    EXPECT_EQ(entry(1, 2), -1);
}

TEST_F(ProgramTable, PortsOutsideTheTableAreIgnored) {
    // Only ports 0 to 7 are in the table. Any other port is reported on the console and changes
    // neither the entries nor the port count.
    for (int port : {-1, 8, 100}) {
        EXPECT_EQ(assign(port, "1,2"),
                  "ignored instruments of port " + std::to_string(port) + "\n");
        EXPECT_EQ(MidiInstruments::m_InstrNum, 0);
    }
    for (int e : MidiInstruments::m_Instrs)
        EXPECT_EQ(e, -1);
}

TEST_F(ProgramTable, GetName) {
    // With no port assigned yet, even a drum note gets no name.
    EXPECT_EQ(MidiInstruments::getName(0, 1, false), "");
    EXPECT_EQ(MidiInstruments::getName(0, 38, true), "");
    EXPECT_EQ(MidiInstruments::getName(0, 0, false), "{OSC}");

    // After these two lines m_InstrNum is 2, so getName takes the port modulo 2: ports 3, 2 and -1
    // read ports 1, 0 and 1. Channel 0 is "{OSC}" on any port, and programs outside 1 to 128 have
    // no name. Drum notes 35 to 81 have names, while other drum notes read "{DRUMS}".
    assign(0, "1,41,0,128,129,-1,32,110");
    assign(1, "74");
    struct Row {
        int port, channel;
        bool drums;
        const char* name;
    };
    const Row rows[] = {
        {0, 0, false, "{OSC}"},
        {5, 0, true, "{OSC}"},
        {0, -1, false, ""},
        {0, -1, true, ""},
        {0, 1, false, "Acoustic Grand Piano"},
        {0, 2, false, "Violin"},
        {0, 3, false, ""}, // program 0 is sent but has no name
        {0, 4, false, "Gunshot"},
        {0, 5, false, ""}, // above 128
        {0, 6, false, ""},
        {0, 7, false, "Guitar harmonics"},
        {0, 8, false, "Bag pipe"},
        {0, 9, false, ""}, // not in the list
        {0, 16, false, ""},
        {0, 17, false, ""}, // no such channel
        {0, 255, false, ""},
        {1, 1, false, "Flute"},
        {3, 1, false, "Flute"},  // 3 mod 2 ports
        {2, 2, false, "Violin"}, // 2 mod 2 ports
        {-1, 1, false, "Flute"}, // wraps below 0 too
        {0, 38, true, "Acoustic Snare"},
        {0, 35, true, "Acoustic Bass Drum"},
        {0, 42, true, "Closed Hi Hat"},
        {0, 44, true, "Pedal Hi-Hat"},
        {0, 46, true, "Open Hi-Hat"},
        {0, 81, true, "Open Triangle"},
        {0, 30, true, "{DRUMS}"},
        {0, 34, true, "{DRUMS}"},
        {0, 82, true, "{DRUMS}"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MidiInstruments::getName(r.port, r.channel, r.drums), r.name)
            << r.port << " " << r.channel << " " << r.drums;
}

TEST_F(ProgramTable, EveryProgramAndDrumNoteHasItsOwnName) {
    std::set<std::string> names;
    // Assigning an empty list to port 0 counts one port, so lookups work. The loop then writes
    // channel 1's entry directly.
    assign(0, "");
    for (int program = 1; program <= 128; ++program) {
        MidiInstruments::m_Instrs[0] = program;
        names.insert(MidiInstruments::getName(0, 1, false));
    }
    EXPECT_EQ(names.size(), 128u);
    EXPECT_EQ(names.count(""), 0u);
    std::set<std::string> drums;
    for (int note = 35; note <= 81; ++note)
        drums.insert(MidiInstruments::getName(0, note, true));
    EXPECT_EQ(drums.size(), 47u);
    EXPECT_EQ(drums.count("{DRUMS}"), 0u);
}

TEST_F(ProgramTable, GetProgram) {
    // The packed number holds the port in its high byte and the channel in its low byte, so 0x0101
    // is port 1 channel 1, giving 74. Unlike getName, ports do not wrap: port 2 and the unassigned
    // port 7 give -1. So do channel 0, channel 17 (0x0011), port 8 and negative numbers. Program 0
    // comes back as 0.
    assign(0, "1,41,0");
    assign(1, "74");
    struct Row {
        int channelNumber, program;
    };
    const Row rows[] = {
        {0x0001, 1},  {0x0002, 41}, {0x0003, 0},  {0x0004, -1}, {0x0101, 74},
        {0x0102, -1}, {0x0201, -1}, {0x0000, -1}, {0x0011, -1}, {0x0801, -1},
        {0x0701, -1}, {-1, -1},     {-255, -1},   {0x00FF, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MidiInstruments::getProgram(r.channelNumber), r.program) << r.channelNumber;
}
} // namespace
