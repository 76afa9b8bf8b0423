/*
 * Tests Scale's loader for Scala-style tuning files and its mapping from a step number to a note
 * plus a pitch bend. The ScaleFiles fixture writes each file into a fresh temporary folder and
 * loads it while capturing standard output, so the tests can compare the echo the loader prints
 * line by line. TearDown resets the process-wide values, so no test sees another's tuning. Several
 * tests first load a valid file, which shows that a failed or empty load drops that earlier
 * tuning. The last test uses HeadlessApp to check that the file is read while appLock is free.
 */
#include "engine/Scale.h"
#include "support/HeadlessApp.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
// Tuning files written into a private temporary folder, removed afterwards.
class ScaleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array;
        // it returns null on failure.
        char pattern[] = "/tmp/te-scale-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // Runs before the folder goes, and drops the tuning and recorded file path so the next
        // test starts with twelve tones.
        resetProcessStatics();
        std::filesystem::remove_all(folder);
    }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = folder + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any load. Binary mode keeps "\r\n" exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Loads the file and gives what it wrote to standard output.
    std::string load(const std::string& path, bool& ok) {
        // Capture has to begin before loadScale prints its echo; GetCapturedStdout ends the
        // capture and returns the text.
        testing::internal::CaptureStdout();
        ok = Scale::loadScale(path.c_str());
        return testing::internal::GetCapturedStdout();
    }

    std::string folder;
};

// The pitch above the octave's base of a step, in semitones, as note plus bend.
double pitchOf(int step) {
    int note;
    float bend;
    // Both results come back through the reference parameters; their sum is the step's pitch in
    // semitones.
    Scale::midiNoteToScaled(step, note, bend);
    return note + bend;
}

void expectNoTuning() {
    // A count of 0 means no tuning, yet getNumNotes still reports 12, and step 61 maps to pitch 61
    // unchanged.
    EXPECT_EQ(Scale::m_NumNotes, 0);
    EXPECT_EQ(Scale::getNumNotes(), 12);
    EXPECT_EQ(Scale::m_ScaleFile, "");
    EXPECT_DOUBLE_EQ(pitchOf(61), 61);
}

TEST_F(ScaleFiles, PitchLineForms) {
    struct Row {
        const char* line;
        double ratio;
    };
    // Each line is the single pitch before the 2/1 octave. A period anywhere on the line makes it
    // cents, which is why "3/2 ! a period . makes it cents" gives 3 cents. A bare integer such as
    // "5" is the ratio 5.
    const Row rows[] = {
        {"100.0", std::pow(2.0, 100.0 / 1200)},
        {"3/2", 1.5},
        {"3 / 2", 1.5},
        {"3\t/\t2", 1.5},
        {"5", 5},
        {"+7/4", 1.75},
        {"701.955 ! fifth", std::pow(2.0, 701.955 / 1200)},
        {"3/2 ! a period . makes it cents", std::pow(2.0, 3.0 / 1200)},
        {"-100.0", std::pow(2.0, -100.0 / 1200)},
        {"9/8 plus text", 1.125},
        {"\t  5/4", 1.25},
    };
    for (const Row& r : rows) {
        bool ok;
        std::string out =
            load(write("pitch.scl", std::string("desc\n2\n") + r.line + "\n2/1\n"), ok);
        ASSERT_TRUE(ok) << r.line << "\n" << out;
        EXPECT_EQ(Scale::m_NumNotes, 2) << r.line;
        // Converts semitones back to a ratio: 3/2 gives 12·log2(1.5) ≈ 7.02 semitones, and
        // 2^(7.02/12) = 1.5.
        EXPECT_NEAR(std::pow(2.0, pitchOf(1) / 12), r.ratio, 1e-6) << r.line;
    }
}

TEST_F(ScaleFiles, ReadsScalaFileAndReportsWhatItRead) {
    const std::string text = "! just.scl\n"
                             "!\n"
                             "   Five-limit pentatonic\n"
                             "\n"
                             "tolerated text\n"
                             " 5 notes\n"
                             "! a comment between pitches\n"
                             "8/7\n"
                             "abc\n"
                             ".x\n"
                             "4/3\n"
                             "1/1\n"
                             "7/4\n"
                             "2/1\n"
                             "0/1 is never read: the count is reached\n";
    std::string path = write("just.scl", text);
    bool ok;
    std::string out = load(path, ok);
    ASSERT_TRUE(ok) << out;
    // The echo trims the description and prints the count and each ratio to six significant
    // digits, so 8/7 shows as 1.14286. Rejected lines are reported and skipped without using up
    // the count.
    EXPECT_EQ(out, "Five-limit pentatonic\n"
                   "ignored [1]: 'tolerated text'\n"
                   "5\n"
                   "1.14286\n"
                   "ignored [3]: 'abc'\n"
                   "ignored [2]: '.x'\n"
                   "1.33333\n"
                   "WARNING: The ratio 1 is out of order\n"
                   "1.75\n"
                   "2\n");
    EXPECT_EQ(Scale::m_NumNotes, 5);
    EXPECT_EQ(Scale::getNumNotes(), 5);
    EXPECT_EQ(Scale::m_ScaleFile, path);
    // The out-of-order ratio is kept in its place.
    EXPECT_NEAR(pitchOf(3), 0, 1e-6);
}

// Scala files often leave the description blank: the first line that is no comment is the
// description even when empty; every later empty line is skipped.
TEST_F(ScaleFiles, EmptyDescriptionLine) {
    struct Row {
        const char* text;
        const char* out;
    };
    const Row rows[] = {
        {"! blank.scl\n!\n\n 3\n9/8\n5/4\n2/1\n", "\n3\n1.125\n1.25\n2\n"},
        {"\n3\n\n9/8\n\n5/4\n2/1\n", "\n3\n1.125\n1.25\n2\n"},
        {"desc\n\n3\n9/8\n\n\n5/4\n2/1\n", "desc\n3\n1.125\n1.25\n2\n"},
    };
    for (const Row& r : rows) {
        bool ok;
        std::string out = load(write("blank.scl", r.text), ok);
        ASSERT_TRUE(ok) << r.text << "\n" << out;
        EXPECT_EQ(out, r.out);
        EXPECT_EQ(Scale::m_NumNotes, 3);
        EXPECT_NEAR(std::pow(2.0, pitchOf(1) / 12), 1.125, 1e-6);
        EXPECT_NEAR(std::pow(2.0, pitchOf(2) / 12), 1.25, 1e-6);
    }
}

TEST_F(ScaleFiles, CarriageReturnsAndTabsAreTolerated) {
    bool ok;
    // 400.0 cents is exactly 4 semitones, so step 2 must come out as pitch 4.
    load(write("crlf.scl", "desc\r\n\t3\r\n9/8\r\n 400.0\r\n2/1\r\n"), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Scale::m_NumNotes, 3);
    EXPECT_NEAR(std::pow(2.0, pitchOf(1) / 12), 1.125, 1e-6);
    EXPECT_NEAR(pitchOf(2), 4, 1e-6);
}

TEST_F(ScaleFiles, InvalidFilesFailAndLeaveNoTuning) {
    struct Row {
        const char* text;
        const char* lastLine; // what the load writes last
    };
    const Row rows[] = {
        {"! only comments\ndescription\n", "Number of notes missing"},
        {"", "Number of notes missing"},
        {"desc\nno count here\n", "Number of notes missing"},
        {"desc\n-1\n1/1\n", "Number of notes must be not negative: -1"},
        {"desc\n2\n0/1\n2/1\n", "negative ratios are not allowed 0/1"},
        {"desc\n2\n-3/2\n2/1\n", "negative ratios are not allowed -3/2"},
        {"desc\n2\n3/-2\n2/1\n", "negative ratios are not allowed 3/-2"},
        {"desc\n2\n9/8\n-1e400.\n", "negative ratios are not allowed -1e400."},
        {"desc\n2\n3/0\n2/1\n", "invalid ratio 3/0"},
        {"desc\n2\n0/0\n2/1\n", "invalid ratio 0/0"},
        {"desc\n2\n1e400.\n2/1\n", "invalid ratio 1e400."},
        {"desc\n2\n99999999999999.0\n2/1\n", "invalid ratio 99999999999999.0"},
        {"desc\n3\n9/8\n5/4\n", "Too few pitches: 2 of 3"},
        {"desc\n12\n", "Too few pitches: 0 of 12"},
        {"desc\n4097\n9/8\n", "Number of notes too large: 4097"},
        {"desc\n99999999999999999999999\n", "Number of notes too large: "},
    };
    for (const Row& r : rows) {
        bool ok;
        // A valid tuning is loaded before each bad file so that expectNoTuning shows the failed
        // load dropped it.
        load(write("good.scl", "desc\n2\n3/2\n2/1\n"), ok);
        ASSERT_TRUE(ok);
        std::string out = load(write("bad.scl", r.text), ok);
        EXPECT_FALSE(ok) << r.text;
        // The output ends with '\n', so the search starts before that final newline. If there is
        // no earlier newline, npos + 1 wraps to 0 and the whole output is taken.
        std::string lastLine = out.substr(out.rfind('\n', out.size() - 2) + 1);
        // rfind at position 0 tests for a prefix. The last row checks only the prefix because the
        // number it prints is not fixed here.
        EXPECT_EQ(lastLine.rfind(r.lastLine, 0), 0u) << r.text << "\n" << out;
        // A failed load drops the tuning loaded before it.
        expectNoTuning();
    }
}

TEST_F(ScaleFiles, MissingFileFailsSilently) {
    bool ok;
    load(write("good.scl", "desc\n2\n3/2\n2/1\n"), ok);
    // A file that cannot be opened prints nothing at all, not even an error.
    std::string out = load(folder + "/absent.scl", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "");
    expectNoTuning();
    // A folder opens but holds no tuning.
    load(folder, ok);
    EXPECT_FALSE(ok);
}

TEST_F(ScaleFiles, NoNameOrZeroCountLeavesTwelveTones) {
    bool ok;
    load(write("good.scl", "desc\n2\n3/2\n2/1\n"), ok);
    // An empty name and a null name both count as success and go back to twelve tones.
    EXPECT_TRUE(Scale::loadScale(""));
    expectNoTuning();

    load(write("good.scl", "desc\n2\n3/2\n2/1\n"), ok);
    EXPECT_TRUE(Scale::loadScale(nullptr));
    expectNoTuning();

    std::string zero = write("zero.scl", "desc\n0\n3/2\n");
    std::string out = load(zero, ok);
    EXPECT_TRUE(ok);
    // With a count of 0 the loader echoes the description and the count and reads no pitches. The
    // path is still recorded even though no tuning applies.
    EXPECT_EQ(out, "desc\n0\n");
    EXPECT_EQ(Scale::m_NumNotes, 0);
    EXPECT_EQ(Scale::m_ScaleFile, zero);
    EXPECT_DOUBLE_EQ(pitchOf(61), 61);
}

TEST_F(ScaleFiles, MidiNoteToScaled) {
    struct Row {
        const char* file; // null: no tuning
        int step;
        int note;
        double bend;
    };
    const char* septimal = "desc\n5\n8/7\n4/3\n3/2\n7/4\n2/1\n";
    const char* justTwelve = "desc\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n"
                             "15/8\n2/1\n";
    const char* oneStep = "desc\n1\n2/1\n";
    // 8/7 is about 2.31 semitones, so its note is 2 and its bend about 0.31; b74 and fifth are
    // found the same way from notes 9 and 7.
    const double b87 = 12 * std::log2(8.0 / 7) - 2;
    const double b74 = 12 * std::log2(7.0 / 4) - 9;
    const double fifth = 12 * std::log2(1.5) - 7;
    // Without a tuning, notes are clamped to 0..127. With a tuning, step s falls in period
    // floor(s/n), and each period adds the period's size, 12 semitones here. Worked examples:
    // septimal step 11 is 2·12 + 2 = 26, step -1 is -12 + 9 = -3, and oneStep step 5 is 5·12 = 60.
    // justTwelve step 139 gives 139 with no clamping.
    const Row rows[] = {
        {nullptr, 60, 60, 0},    {nullptr, 130, 127, 0},        {nullptr, -3, 0, 0},
        {nullptr, 127, 127, 0},  {septimal, 11, 26, b87},       {septimal, 10, 24, 0},
        {septimal, 0, 0, 0},     {septimal, 4, 9, b74},         {septimal, 1, 2, b87},
        {septimal, -1, -3, b74}, {septimal, -5, -12, 0},        {justTwelve, 67, 67, fifth},
        {justTwelve, 60, 60, 0}, {justTwelve, 139, 139, fifth}, {oneStep, 5, 60, 0},
    };
    for (const Row& r : rows) {
        bool ok = true;
        if (r.file)
            load(write("t.scl", r.file), ok);
        else
            Scale::loadScale(nullptr);
        ASSERT_TRUE(ok);
        // Sentinel values, so a call that leaves an output unset shows up as a failure.
        int note = -999;
        float bend = -1;
        Scale::midiNoteToScaled(r.step, note, bend);
        EXPECT_EQ(note, r.note) << (r.file ? r.file : "none") << " step " << r.step;
        EXPECT_NEAR(bend, r.bend, 2e-7) << (r.file ? r.file : "none") << " step " << r.step;
    }
}

TEST_F(ScaleFiles, EqualTemperamentInCentsMatchesTwelveTones) {
    std::string text = "12-tet\n12\n";
    // Steps of i·100 cents are exactly twelve-tone equal temperament, so every step from 0 to 127
    // must map back to itself.
    for (int i = 1; i <= 12; ++i)
        text += std::to_string(i * 100) + ".0\n";
    bool ok;
    load(write("et.scl", text), ok);
    ASSERT_TRUE(ok);
    for (int step = 0; step < 128; ++step)
        EXPECT_NEAR(pitchOf(step), step, 1e-5) << step;
}

// Readers on other threads see one whole tuning or none while loads replace it.
TEST_F(ScaleFiles, ReadersSeeWholeTuningsWhileLoading) {
    std::vector<std::string> files = {
        write("a.scl", "a\n5\n8/7\n4/3\n3/2\n7/4\n2/1\n"),
        write("b.scl", "b\n3\n5/4\n8/5\n2/1\n"),
    };
    // Pitch of step 4 in each: no tuning, then the two files.
    const double expected[] = {4, 12 * std::log2(7.0 / 4), 12 + 12 * std::log2(5.0 / 4)};
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        // The loop keeps going until at least one read has happened, so reads is above 0 even if
        // every load ends before this thread starts.
        while (!done || reads == 0) {
            double p = pitchOf(4);
            int steps = Scale::getNumNotes();
            bool whole = false;
            for (double e : expected)
                whole = whole || std::fabs(p - e) < 1e-5;
            // The pitch and the count are read separately, so each only has to belong to some
            // whole tuning; they need not come from the same one.
            if (!whole || (steps != 12 && steps != 5 && steps != 3))
                ++torn;
            ++reads;
        }
    });
    testing::internal::CaptureStdout();
    for (int i = 0; i < 400; ++i) {
        Scale::loadScale(files[i % 2].c_str());
        // Every seventh round also goes back to no tuning, so readers see that state too.
        if (i % 7 == 0)
            Scale::loadScale(nullptr);
    }
    // Drops the 400 loads' echo, which is not checked here.
    testing::internal::GetCapturedStdout();
    done = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
}

// The program on a small picture; its tuning is dropped afterwards with the other
// process-wide values.
using TuningLoad = HeadlessApp;

// A tuning file is read before appLock is taken, so the timing threads never wait on it: a
// file whose writer has not finished (a pipe) is read while the lock is free, and is in force
// once loaded.
TEST_F(TuningLoad, FileIsReadWithoutTheApplicationLock) {
    // The FIFO is made in the current directory, and the loader gets the same relative name.
    ASSERT_EQ(mkfifo("slow.scl", 0600), 0);
    testing::internal::CaptureStdout();
    // The loader blocks while opening and reading the pipe until this thread writes to it and
    // closes it.
    std::thread loader([this] { app->loadScale("slow.scl", false); });
    bool freeWhileRead = false;
    {
        // Opening the pipe returns once the loader has opened it to read.
        std::ofstream writer("slow.scl");
        // Taken while the loader is still waiting for data; if the load held appLock, try_lock
        // would fail.
        freeWhileRead = app->appLock.try_lock();
        if (freeWhileRead)
            app->appLock.unlock();
        // The writer closes at the end of this block, which gives the loader end of file and lets
        // it finish.
        writer << "three steps\n3\n5/4\n3/2\n2/1\n";
    }
    loader.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "three steps\n3\n1.25\n1.5\n2\n");
    EXPECT_TRUE(freeWhileRead);
    EXPECT_EQ(Scale::m_NumNotes, 3);
    EXPECT_EQ(Scale::m_ScaleFile, "slow.scl");
    // The fixture records exactly one peers call, carrying the file name.
    EXPECT_EQ(recorded.peers.calls, std::vector<std::string>{"scale slow.scl"});
}
} // namespace
