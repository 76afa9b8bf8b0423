/*
 * Checks the text a Melody reports about itself: the status line from info, the instrument and
 * drum names, the destination and chord names, and the controller-flag letters. It also checks the
 * marker loudness that MelodyFrame derives from a velocity and an offset. The fixture resets the
 * process-wide statics before and after each test. It fills just the MIDI instrument entries and
 * drum kit that the expected names read. Most tests are row tables run against a fresh melody. The
 * last test formats two melodies' texts on two threads at once and compares each result with the
 * texts formatted alone.
 */
#include "app/MelodyFrame.h"
#include "engine/Controller.h"
#include "engine/DrumInfo.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "engine/Note.h"
#include "engine/Ptrn.h"
#include "playback/MidiOut.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace {
// One MIDI port whose channel 3 plays program 1 and channel 1 program 41; drum types as the
// default "drumkit" key gives them.
class MelodyDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset first, so that tables filled by another test cannot leak into the expected texts.
        resetProcessStatics();
        // Index 0 holds program 41 and index 2 holds program 1, which the rows below read back as
        // Violin and Acoustic Grand Piano.
        MidiInstruments::m_InstrNum = 1;
        MidiInstruments::m_Instrs[0] = 41;
        MidiInstruments::m_Instrs[2] = 1;
        // These are General MIDI drum notes 35, 38, 49 and 52. The DrumInfo rows show an index
        // wrapping within these four: 5 reads entry 1 (Acoustic Snare) and -1 reads entry 3
        // (Chinese Cymbal).
        const int kit[] = {35, 38, 49, 52};
        std::copy(std::begin(kit), std::end(kit), DrumKit::drumTypes);
        DrumKit::numDrumTypes = 4;
    }

    // Reset again, so that tests outside this fixture start from the default statics.
    void TearDown() override { resetProcessStatics(); }
};

// Each row starts from the same melody (id 7, 25 notes, chord mode 1, instrument 3) and changes
// only what its setter touches, so the expected lines differ only in those fields. 12.34 seconds
// prints with one decimal, as 12.3s.
TEST_F(MelodyDisplay, InfoStatusLine) {
    Ptrn swing("swing:4,100");
    struct Row {
        const char* what;
        void (*set)(Melody&, Ptrn*);
        const char* want;
    };
    const Row rows[] = {
        {"defaults of a paused melody", [](Melody&, Ptrn*) {},
         "7 n=25 12.3s v=0 paused  Up Forth q=50 ch=3 1.0 [] (Acoustic Grand Piano) (M) () E0 "
         "D0.50 ="},
        {"playing with every option",
         [](Melody& m, Ptrn* p) {
             m.paused = false;
             m.maxVelocity = true;
             m.reverse = true;
             m.veloOffset = -12;
             m.ccFlags = 5;
             m.dest = Melody::DEST_OSC;
             m.echo = 2;
             m.history = "ruz";
             m.pattern = p;
         },
         "7 n=25 12.3s v=-12 playing max Up Back q=50 ch=3 1.0 [LV] (OSC 3) (O) () E2 D0.50 =ruz "
         "swing"},
        {"destination outside the table", [](Melody& m, Ptrn*) { m.dest = 9; },
         "7 n=25 12.3s v=0 paused  Up Forth q=50 ch=3 1.0 [] (Acoustic Grand Piano) (\?\?\?) () E0 "
         "D0.50 ="},
    };
    for (const Row& r : rows) {
        Melody m(7);
        for (int i = 0; i < 25; ++i)
            m.notes.push_back(new Note(ofVec3f(), 60, 100, 0, 1));
        m.chordMode = 1;
        m.instrument = 3;
        // Every row is handed the swing pattern, but only the second row stores it, so only that
        // line ends with its name.
        r.set(m, &swing);
        EXPECT_EQ(m.info(12.34f), r.want) << r.what;
    }
}

// A 6000-character history yields a line of only 5019 characters, so info cuts the history.
// Storing the pattern then adds exactly six characters after the cut part: a space and "swing".
TEST_F(MelodyDisplay, InfoCutsALongHistoryAndStillAppendsThePattern) {
    Ptrn swing("swing:4,100");
    Melody m(1);
    m.history = std::string(6000, 'r');
    EXPECT_EQ(m.info(0).size(), 5019u);
    m.pattern = &swing;
    std::string text = m.info(0);
    EXPECT_EQ(text.size(), 5025u);
    EXPECT_EQ(text.substr(5014), "rrrrr swing");
}

// Rows pair an instrument number with a destination. -1 reads as undefined whatever the
// destination, OSC prints the raw number in decimal, and SERIAL and AUDIO print a fixed word. Both
// MIDI destinations look the name up in the table SetUp fills, while 0x100 and drum mode print
// braced words.
TEST_F(MelodyDisplay, InstrInfo) {
    struct Row {
        int instrument;
        int dest;
        bool drumMode;
        const char* want;
    };
    const Row rows[] = {
        {-1, Melody::DEST_MIDI, false, "undefined"},
        {-1, Melody::DEST_OSC, false, "undefined"},
        {261, Melody::DEST_OSC, false, "OSC 261"},
        {3, Melody::DEST_SERIAL, false, "SER"},
        {3, Melody::DEST_AUDIO, false, "AUDIO"},
        {3, Melody::DEST_MIDI, false, "Acoustic Grand Piano"},
        {3, Melody::DEST_MIDI_OSC, false, "Acoustic Grand Piano"},
        {0x100, Melody::DEST_MIDI, false, "{OSC}"},
        {5, Melody::DEST_MIDI, false, "undefined"},
        {17, Melody::DEST_MIDI, false, "Violin"},
        {0x303, Melody::DEST_MIDI, false, "Acoustic Grand Piano"},
        {10, Melody::DEST_MIDI, true, "{DRUMS}"},
    };
    for (const Row& r : rows) {
        Melody m(0);
        m.instrument = r.instrument;
        m.dest = r.dest;
        m.drumMode = r.drumMode;
        EXPECT_EQ(m.instrInfo(), r.want) << r.instrument << " dest " << r.dest;
    }
}

// Drum text is a name followed by the hit count in brackets. Both OSC destinations print the type
// index. Instruments -1, 0x10a and 10 print the kit's drum name, even over SERIAL, while
// instrument 3 falls back to its instrument text.
TEST_F(MelodyDisplay, DrumInfo) {
    struct Row {
        int instrument;
        int dest;
        int typeIndex;
        int hits;
        const char* want;
    };
    const Row rows[] = {
        {3, Melody::DEST_OSC, 1, 2, "OSC 1[2]"},
        {3, Melody::DEST_MIDI_OSC, 2, 3, "OSC 2[3]"},
        {-1, Melody::DEST_MIDI, 1, 2, "Acoustic Snare[2]"},
        {0x10a, Melody::DEST_MIDI, 0, 4, "Acoustic Bass Drum[4]"},
        {10, Melody::DEST_SERIAL, 2, 1, "Crash Cymbal 1[1]"},
        {10, Melody::DEST_MIDI, 5, 1, "Acoustic Snare[1]"},
        {10, Melody::DEST_MIDI, -1, 1, "Chinese Cymbal[1]"},
        {3, Melody::DEST_MIDI, 1, 2, "Acoustic Grand Piano[2]"},
        {3, Melody::DEST_SERIAL, 1, 2, "SER[2]"},
    };
    for (const Row& r : rows) {
        Melody m(0);
        DrumInfo drums;
        drums.typeIndex = r.typeIndex;
        drums.hits = r.hits;
        m.instrument = r.instrument;
        m.dest = r.dest;
        m.drumState = &drums;
        EXPECT_EQ(m.drumInfo(), r.want) << r.instrument << " dest " << r.dest;
        // Cleared inside the loop body because drums is destroyed before m. Without a drum state
        // the text is empty.
        m.drumState = nullptr;
        EXPECT_EQ(m.drumInfo(), "");
    }
}

// The volume offset may be any int (a file or a value sets it unchecked): the marker's loudness
// stays within 0..127, and a frame copies such a melody.
TEST(MelodyFrameLoudness, AnyVolumeOffset) {
    struct Case {
        int velocity, offset, loudness;
    };
    // The sum is clamped to 0..127 without int overflow: INT_MAX + 1 gives 127, and INT_MAX +
    // INT_MIN, which is -1, gives 0.
    const Case cases[] = {{100, 0, 100},        {100, 27, 127},      {100, -101, 0},
                          {1, INT_MAX, 127},    {127, INT_MAX, 127}, {0, INT_MIN, 0},
                          {-1, INT_MIN, 0},     {INT_MAX, 1, 127},   {INT_MIN, -1, 0},
                          {INT_MAX, INT_MIN, 0}};
    const MelodyFrame::View view{0, 0, 1, 1, 10, 1, false, 0, 1};
    for (const Case& c : cases) {
        EXPECT_EQ(MelodyFrame::loudness(c.velocity, c.offset), c.loudness)
            << c.velocity << " + " << c.offset;
        Melody melody(0);
        melody.notes.push_back(new Note(ofVec3f(1, 1), 60, c.velocity, 0, 4));
        melody.current = melody.notes.begin();
        melody.veloOffset = c.offset;
        MelodyFrame frame;
        frame.copy(melody, view, MelodyFrame::Role::other, nullptr);
    }
}

TEST(MelodyNames, DestinationAndChordNames) {
    const char* const dests[] = {"MIDI", "OSC", "MIDI+OSC", "SERIAL", "AUDIO"};
    const char* const chords[] = {"None", "Up", "Down", "Random"};
    Melody m(0);
    // Values -1 and 5 lie outside both tables, and 4 lies outside only the chord table, so each
    // lookup is checked on both sides of its range. Outside the range the name is empty.
    for (int v = -1; v <= 5; ++v) {
        std::string dest = v >= 0 && v < 5 ? dests[v] : "";
        std::string chord = v >= 0 && v < 4 ? chords[v] : "";
        EXPECT_EQ(Melody::getDestName(v), dest) << v;
        EXPECT_EQ(Melody::getChordName(v), chord) << v;
        m.dest = v;
        m.chordMode = v;
        EXPECT_EQ(m.getDestName(), dest) << v;
        EXPECT_EQ(m.getChordName(), chord) << v;
    }
}

TEST(MelodyNames, ControllerFlagLetters) {
    struct Row {
        int flags;
        const char* want;
    };
    // Bits 1, 2, 4, 8 and 16 give V, N, L, K and U, always printed in the order L N K V U. Bit 32
    // has no letter.
    const Row rows[] = {{0, ""},  {31, "LNKVU"}, {1, "V"},  {2, "N"},    {4, "L"},
                        {8, "K"}, {16, "U"},     {5, "LV"}, {26, "NKU"}, {32, ""}};
    for (const Row& r : rows) {
        Melody m(0);
        m.ccFlags = r.flags;
        char out[8];
        // Filled with x so the check below can see whether the call wrote past five letters and
        // the terminator.
        std::memset(out, 'x', sizeof out);
        m.ccFlagsInfo(out);
        EXPECT_STREQ(out, r.want) << r.flags;
        EXPECT_EQ(out[6], 'x') << "written past six characters for " << r.flags;
    }
}

TEST(MelodyNames, ControllerLabelWithoutRouterIsEmpty) {
    Melody m(0);
    m.instrument = 3;
    // Without a router the label stays empty, even for a set instrument.
    EXPECT_EQ(m.getCCLabel(1), "");
}
// Two threads format the texts of two melodies at once: each gets its own melody's texts, and
// under ThreadSanitizer no race shows.
TEST_F(MelodyDisplay, TextsFormattedOnTwoThreadsAtOnce) {
    // Each side owns a melody with one note, a drum state, and a controller whose list holds only
    // that melody. The two threads therefore share no instance, only the process-wide tables.
    struct Side {
        Melody melody;
        DrumInfo drums;
        std::list<Melody*> list;
        Controller controller;
        int channel;
        std::vector<std::string> want;
        int wrong = 0;

        Side(int id, int instrument, int played, int typeIndex, int channel)
            : melody(id), channel(channel) {
            melody.instrument = instrument;
            melody.notes.push_back(new Note(ofVec3f(), 60, 100, 0, 1));
            melody.current = melody.notes.begin();
            // The played values differ, 61 and -1, so the noteString text also tells the sides
            // apart.
            melody.notes.front()->played = played;
            drums.typeIndex = typeIndex;
            drums.hits = id;
            melody.drumState = &drums;
            list.push_back(&melody);
            controller.melodies = &list;
            controller.current = list.begin();
        }
        // drums is destroyed before melody, so the pointer is cleared first.
        ~Side() { melody.drumState = nullptr; }

        // Six texts per side, including the controller's line and the channel's name from the
        // shared instrument table.
        std::vector<std::string> texts() {
            return {melody.info(1),
                    melody.instrInfo(),
                    melody.drumInfo(),
                    controller.info(1),
                    Note::noteString(melody.notes.front()->played),
                    MidiInstruments::getName(0, channel, false)};
        }
        // Counts the rounds whose texts differ from those formatted alone, rather than asserting
        // inside the thread.
        void run() {
            for (int i = 0; i < 300; ++i)
                if (texts() != want)
                    ++wrong;
        }
    };
    Side a(4, 3, 61, 1, 3);
    Side b(7, 1, -1, 2, 1);
    // The expected texts are taken on one thread before the other starts. Asserting that they
    // differ means a swapped result cannot pass unnoticed.
    a.want = a.texts();
    b.want = b.texts();
    ASSERT_NE(a.want, b.want);
    // b runs on a second thread while a runs on this one.
    std::thread other(&Side::run, &b);
    a.run();
    other.join();
    EXPECT_EQ(a.wrong, 0);
    EXPECT_EQ(b.wrong, 0);
}
} // namespace
