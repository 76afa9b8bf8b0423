/*
 * Checks the console dialogue that MidiOut::init holds when midiout is NOTDEFINED or names no
 * existing device. Each test runs in a fresh temporary folder that is the current directory, with
 * process statics reset. run() loads config.ini, feeds canned answers through the console stream
 * and returns what was printed. The tests then check the prompts, how config.ini is rewritten in
 * place, and how many ports MidiOut::num counts. Answers that end the program are tried in a
 * separate program on a JACK server started for that test alone.
 */
#include "engine/MidiInstruments.h"
#include "platform/ofxMidiOut.h"
#include "playback/MidiOut.h"
#include "support/ChildProcess.h"
#include "support/JackServerProgram.h"
#include "support/JackTestPort.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Printed once for each answer read, including each one turned down.
const std::string prompt =
    "Enter the number of the MIDI Out device to use, or -1 to exit application:\n";

// Runs in a folder of its own holding config.ini, as the program does.
class DeviceDialogue : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears statics such as MidiOut::num that earlier tests leave set.
        resetProcessStatics();
        char pattern[] = "/tmp/te-dialogue-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        previous = fs::current_path();
        // config.ini is opened by relative name, so the folder must be the current directory.
        // TearDown switches back before removing it.
        fs::current_path(folder);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    static void writeConfig(const std::string& text) { std::ofstream("config.ini") << text; }
    static std::string readConfig() {
        std::ifstream in("config.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Loads config.ini and opens the router, answering the console with answerText.
    std::string run(MidiOut& midiOut, const std::string& answerText) {
        settings.load("config.ini");
        answers.str(answerText);
        // The dialogue reads the answers from this stream, which lives in the fixture for as long
        // as midiOut may read it.
        midiOut.console = &answers;
        CaptureStdout();
        midiOut.init(settings);
        return GetCapturedStdout();
    }

    // Lists the ports as a fresh client named "lister" sees them; tests compare saved names
    // against these.
    static std::vector<std::string> systemPorts() { return ofxMidiOut("lister").getPortList(); }

    std::string folder;
    fs::path previous;
    ofxIniSettings settings;
    std::istringstream answers;
};

TEST_F(DeviceDialogue, SeveralPortsAskUntilANumberBelowTheCountAndSaveThatPortInPlace) {
    JackTestPort a("a"), b("b");
    std::vector<std::string> system = systemPorts();
    ASSERT_EQ(system.size(), 2u);
    writeConfig("# MIDI\nmidiout=NOTDEFINED\nbpm=90\n[pan]\ncamera=1\n");
    MidiOut midiOut;
    // "x" is no number and 7 is not below the count of 2, so both are refused with the prompt
    // printed again; " 1 " is taken despite its spaces, which makes three prompts.
    std::string printed = run(midiOut, "x\n7\n 1 \n");

    // rfind with position 0 tests that the printed text starts with this string.
    EXPECT_EQ(printed.rfind("Found the following MIDI Out devices:\n0 " + system[0] + "\n1 " +
                                system[1] + "\n" + prompt + prompt + prompt,
                            0),
              0u)
        << printed;
    // Only the midiout value changes; the comment line, the other keys and the section stay as
    // they were.
    EXPECT_EQ(readConfig(), "# MIDI\nmidiout=" + system[1] + "\nbpm=90\n[pan]\ncamera=1\n");
    EXPECT_EQ(settings.get("midiout", ""), system[1]);
    ASSERT_EQ(MidiOut::num, 1);
    EXPECT_EQ(midiOut.getMidiName(0), system[1]);
}

TEST_F(DeviceDialogue, OnePortIsShownAndSavedAfterEnter) {
    JackTestPort a("a");
    writeConfig("[x]\ny=1\n");
    settings.parse("midiout=NOTDEFINED\n");
    MidiOut midiOut;
    std::string printed = run(midiOut, "\n");
    EXPECT_EQ(printed.rfind("The MIDI Out device will be saved in config.ini: " + a.name() +
                                "\nPress Enter to continue.",
                            0),
              0u)
        << printed;
    // config.ini had no midiout line, so one is written at the top.
    EXPECT_EQ(readConfig(), "midiout=" + a.name() + "\n[x]\ny=1\n");
    EXPECT_EQ(MidiOut::num, 1);
}

TEST_F(DeviceDialogue, NoPortsAndGoingOnSavesNoneAndOpensNothing) {
    writeConfig("midiout=NOTDEFINED\neffect=5\n");
    MidiOut midiOut;
    std::string printed = run(midiOut, "y\n");
    EXPECT_EQ(printed, "No MIDI devices found.\nContinue? (y/n) ");
    // Going on with no device saves the word none in place of NOTDEFINED.
    EXPECT_EQ(readConfig(), "midiout=none\neffect=5\n");
    EXPECT_EQ(MidiOut::num, 0);
    EXPECT_EQ(MidiInstruments::m_Effect, 1);
}

// ports is how many ports the separate program makes, and status is the exit status expected.
struct ExitCase {
    const char* name;
    int ports;
    const char* config;
    const char* answers;
    int status;
};

TEST_F(DeviceDialogue, AnswersThatEndTheProgram) {
    const ExitCase cases[] = {
        {"no ports, no", 0, "midiout=NOTDEFINED\n", "n\n", 2},
        {"no ports, end of input", 0, "midiout=NOTDEFINED\n", "", 2},
        {"negative number", 2, "midiout=NOTDEFINED\n", "-1\n", 3},
        {"other negative number", 2, "midiout=NOTDEFINED\n", "5\n-7\n", 3},
        {"end of input", 2, "midiout=NOTDEFINED\n", "", 3},
        {"no number, then end of input", 2, "midiout=NOTDEFINED\n", "abc\n", 3},
        {"device not found, no", 1, "midiout=nosuchdevice\n", "n\n", 2},
    };
    // Each case is a program started afresh, which makes its own ports, on a JACK server of
    // the test's own: a child forked from this process would share libjack's state with the
    // JACK client that the tests before have left open here, and the bench's server lists
    // that client's ports as devices.
    const std::string server = "te-dialogue-" + std::to_string(getpid());
    // The server's output goes to jackd.txt; a null pointer means it failed to start.
    std::unique_ptr<JackServerProgram> jackd = startJackd(server, folder + "/jackd.txt");
    ASSERT_TRUE(jackd) << "jackd did not start";
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.config);
        ChildResult r = runProgram(
            {TE_DEVICE_DIALOGUE_RUN, server, std::to_string(c.ports), c.answers}, folder, 30000);
        // Not an assertion: the server below must be stopped whatever a case did.
        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, c.status) << r.output;
        // No exit path may have written config.ini.
        EXPECT_EQ(readConfig(), c.config) << "nothing saved";
    }
    // Ended cleanly, it gives its place in JACK's registry of servers back.
    jackd->stop(SIGTERM);
}

TEST_F(DeviceDialogue, PortNameWithALineBreakIsUsedButNeverWritten) {
    // If saved, this name would add lines of its own, a [x] section and an image key, to
    // config.ini.
    JackTestPort odd("odd\n[x]\nimage=evil");
    std::vector<std::string> system = systemPorts();
    ASSERT_EQ(system, std::vector<std::string>{odd.name()});
    writeConfig("midiout=NOTDEFINED\n");
    MidiOut midiOut;
    std::string printed = run(midiOut, "\n");
    // The port is still opened, but the dialogue says its name was not saved.
    EXPECT_NE(printed.find("not saved"), std::string::npos) << printed;
    EXPECT_EQ(readConfig(), "midiout=NOTDEFINED\n");
    EXPECT_EQ(MidiOut::num, 1);
    EXPECT_EQ(midiOut.getMidiName(0), odd.name());
}
} // namespace
