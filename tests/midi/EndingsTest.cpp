#include "support/BigPhoto.h"
#include "support/ChildProcess.h"
#include "support/DisplayForPrograms.h"
#include "support/JackTestPort.h"
#include "support/OscTestReceiver.h"
#include "support/SoundingNotes.h"
#include "support/TempFolder.h"
#include "support/WindowClose.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

// However the program ends, while melodies play in a tuning to OSC and to a JACK MIDI port:
// every note that started has ended on both, every channel bent for the tuning is back at no
// bend after its notes ended, and "/te/stop" has been said.
namespace {
using Clock = std::chrono::steady_clock;

bool isPitchBend(const MidiBytes& m) {
    return m.size() >= 3 && (m[0] & 0xF0) == 0xE0;
}

constexpr int bendCentre = 8192;

// Channels (1..16) that were bent but do not end centred after their last note-off: with a
// tuning every note is bent to its pitch, and at the end each bent channel is set back.
std::vector<int> channelsLeftBent(const std::vector<MidiBytes>& midi, int& bentChannels) {
    std::vector<int> left;
    bentChannels = 0;
    for (int channel = 0; channel < 16; ++channel) {
        auto on = [channel](const MidiBytes& m) { return (m[0] & 0x0F) == channel; };
        int lastBend = -1, lastOn = -1, lastOff = -1, bend = bendCentre;
        bool bent = false;
        for (int i = 0; i < static_cast<int>(midi.size()); ++i) {
            const MidiBytes& m = midi[i];
            if (m.empty() || !on(m))
                continue;
            if (isPitchBend(m)) {
                lastBend = i;
                bend = m[1] | m[2] << 7;
                bent = bent || bend != bendCentre;
            } else if (isMidiNoteOn(m)) {
                lastOn = i;
            } else if (isMidiNoteOff(m)) {
                lastOff = i;
            }
        }
        if (!bent)
            continue;
        ++bentChannels;
        // A bend after the last note-on is the one set back at the end: after the note-offs.
        if (bend != bendCentre || (lastBend > lastOn && lastBend < lastOff))
            left.push_back(channel + 1);
    }
    return left;
}

// Sends the signal to each thread of the process on its own, the main thread last, so that
// every thread (libjack's among them) is offered it before the closing begins.
void signalEveryThread(int pid, int signal) {
    std::vector<int> threads;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        threads.push_back(std::atoi(task.path().filename().c_str()));
    std::stable_partition(threads.begin(), threads.end(), [pid](int tid) { return tid != pid; });
    for (int tid : threads)
        syscall(SYS_tgkill, pid, tid, signal);
}

enum class Way {
    signal,
    signalToEveryThread,
    displayServerEnded,
    // The display server stops answering, then the signal comes.
    signalWhileDisplayStopped,
    // The window manager's close button.
    closeButton,
    // Another program destroys the window.
    windowDestroyed,
};

struct Ending {
    const char* name;
    Way way;
    int signal;
    int status;       // the status the program ends with
    const char* said; // a line it prints on the way out, besides "closing... " and "bye"
};

// A folder where the program plays the shapes picture to the receiver and the port, short notes
// at a quick tick, starting with the command file start.txt; more adds settings.
std::string playingFolder(const OscTestReceiver& receiver, const JackTestPort& out,
                          const std::string& more) {
    std::string folder =
        makeTempFolder("image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
                       "\nmidiout=" + out.name() +
                       "\ntick=50\navar=0\nbpm=240\nmaxNoteDuration=8\nmaxPauseDuration=1\n"
                       "play=start.txt\n" +
                       more);
    writeShapesPicture(folder + "/shapes.png");
    return folder;
}

bool needsPrivateDisplay(Way way) {
    return way == Way::displayServerEnded || way == Way::signalWhileDisplayStopped;
}

// Ends the running program the ending's way.
void endProgram(const Ending& ending, int pid, DisplayForPrograms& display) {
    switch (ending.way) {
    case Way::signal:
        kill(pid, ending.signal);
        break;
    case Way::signalToEveryThread:
        signalEveryThread(pid, ending.signal);
        break;
    case Way::displayServerEnded:
        display.takeAway();
        break;
    case Way::signalWhileDisplayStopped:
        display.silence();
        // Long enough for the window's next frame to wait for the server.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kill(pid, ending.signal);
        break;
    case Way::closeButton:
        EXPECT_TRUE(askWindowToClose(findWindow(pid)));
        break;
    case Way::windowDestroyed: {
        std::string command = "xdotool windowclose " + findWindow(pid);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        break;
    }
    }
}

TEST(Endings, EveryWayOutEndsEveryNoteOnOscAndMidi) {
    const Ending endings[] = {
        {"SIGTERM", Way::signal, SIGTERM, 0, ""},
        {"SIGINT", Way::signal, SIGINT, 0, ""},
        {"SIGHUP", Way::signal, SIGHUP, 128 + SIGHUP, ""},
        {"SIGQUIT", Way::signal, SIGQUIT, 128 + SIGQUIT, ""},
        {"SIGHUP to every thread", Way::signalToEveryThread, SIGHUP, 128 + SIGHUP, ""},
        {"display server ended", Way::displayServerEnded, 0, 1, "display connection lost\n"},
        {"SIGTERM, the display server not answering", Way::signalWhileDisplayStopped, SIGTERM, 0,
         ""},
        {"SIGINT, the display server not answering", Way::signalWhileDisplayStopped, SIGINT, 0, ""},
        {"SIGHUP, the display server not answering", Way::signalWhileDisplayStopped, SIGHUP,
         128 + SIGHUP, ""},
        {"close button", Way::closeButton, 0, 0, ""},
        {"window destroyed", Way::windowDestroyed, 0, 1, "window system error: "},
    };
    int row = 0;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        DisplayForPrograms display(needsPrivateDisplay(ending.way));
        ASSERT_TRUE(display.ready()) << "Xvfb did not start";
        OscTestReceiver receiver;
        JackTestPort out("endings" + std::to_string(row++));
        std::string folder =
            playingFolder(receiver, out, "scale=steps.scl\nlowest=20\nhighest=45\n");
        // Seven equal steps an octave: every step but the first lies between two MIDI notes.
        std::ofstream(folder + "/steps.scl")
            << "! steps.scl\nSeven equal steps\n7\n171.43\n342.86\n"
               "514.29\n685.71\n857.14\n1028.57\n1200.0\n";
        // T T: the selected melody plays to OSC as well as MIDI, p starts it; Down selects the
        // next melody, started the same way.
        std::ofstream(folder + "/start.txt") << "0 K 84\n0 K 84\n0 K 112\n0 K 359\n0 K 84\n"
                                                "0 K 84\n0 K 112\n";
        std::vector<ReceivedOsc> osc;
        std::vector<MidiBytes> midi;
        auto midiNoteOns = [&] { return std::count_if(midi.begin(), midi.end(), isMidiNoteOn); };
        auto midiBends = [&] {
            return std::count_if(midi.begin(), midi.end(), [](const MidiBytes& m) {
                return isPitchBend(m) && (m[1] | m[2] << 7) != bendCentre;
            });
        };
        auto oscNoteOns = [&] {
            return std::count_if(osc.begin(), osc.end(),
                                 [](const ReceivedOsc& m) { return m.address == "/te/note/on"; });
        };
        ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
            // Both outputs play for a while, MIDI in tuned steps, before the end comes.
            ReceivedOsc message;
            for (auto until = Clock::now() + std::chrono::seconds(30);
                 (oscNoteOns() < 6 || midiNoteOns() < 6 || midiBends() < 1) &&
                 Clock::now() < until;) {
                if (receiver.receive(message, 100))
                    osc.push_back(message);
                std::vector<MidiBytes> part = out.received();
                midi.insert(midi.end(), part.begin(), part.end());
            }
            endProgram(ending, pid, display);
        });
        ReceivedOsc message;
        while (receiver.receive(message, 500))
            osc.push_back(message);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<MidiBytes> rest = out.received();
        midi.insert(midi.end(), rest.begin(), rest.end());

        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, ending.status) << r.output;
        size_t said = r.output.find(ending.said);
        EXPECT_NE(said, std::string::npos) << r.output;
        size_t closing = r.output.find("closing... \n", said);
        EXPECT_NE(closing, std::string::npos) << r.output;
        EXPECT_NE(r.output.find("bye\n", closing), std::string::npos) << r.output;
        // The JACK server stays: its connection was not broken off on the way out.
        EXPECT_EQ(r.output.find("has gone away"), std::string::npos) << r.output;

        bool stopped = false;
        for (const ReceivedOsc& m : osc)
            stopped = stopped || (m.address == "/te/stop" &&
                                  m.texts == std::vector<std::string>{"shapes.png"});
        EXPECT_TRUE(stopped);
        EXPECT_GE(oscNoteOns(), 6);
        EXPECT_GE(midiNoteOns(), 6);
        for (const auto& [voice, count] : soundingOsc(osc))
            EXPECT_EQ(count, 0) << "OSC: melody " << voice.first << " channel " << voice.second
                                << "\n"
                                << r.output;
        for (const auto& [voice, count] : soundingMidi(midi))
            EXPECT_EQ(count, 0) << "MIDI: channel " << voice.first + 1 << " note " << voice.second
                                << "\n"
                                << r.output;
        int bentChannels = 0;
        EXPECT_EQ(channelsLeftBent(midi, bentChannels), std::vector<int>{}) << r.output;
        EXPECT_GE(bentChannels, 1);
    }
}

// A way out while a photograph of 48 megapixels is analysed in the background (which takes
// many seconds, in a contour search that cannot look up meanwhile): the notes end and the
// program ends at once, not after the analysis.
TEST(Endings, AWayOutDuringALongAnalysisDoesNotWaitForIt) {
    enum class Way { signal, keys, closeButton };
    struct WayOut {
        const char* name;
        Way way;
    };
    const WayOut ways[] = {
        {"SIGTERM", Way::signal}, {"Esc, Enter", Way::keys}, {"close button", Way::closeButton}};
    int row = 0;
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        OscTestReceiver receiver;
        JackTestPort out("analysis" + std::to_string(row++));
        std::string folder = playingFolder(receiver, out, "");
        writeBigPhoto(folder + "/photo.jpg", 8000, 6000);
        // Two melodies play to OSC and MIDI; a second later the photograph begins to load.
        std::ofstream(folder + "/start.txt") << "0 K 84\n0 K 84\n0 K 112\n0 K 359\n0 K 84\n"
                                                "0 K 84\n0 K 112\n1000 I photo.jpg\n";
        std::vector<ReceivedOsc> osc;
        std::vector<MidiBytes> midi;
        Clock::time_point wayOut;
        ChildResult r = runProgram({TE_BINARY}, folder, 120000, [&](int pid) {
            ReceivedOsc message;
            // Well into the analysis: the decoding alone takes a second or two.
            for (auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;)
                if (receiver.receive(message, 100))
                    osc.push_back(message);
            wayOut = Clock::now();
            if (way.way == Way::keys)
                press(findWindow(pid), "Escape Return");
            else if (way.way == Way::closeButton)
                EXPECT_TRUE(askWindowToClose(findWindow(pid)));
            else
                kill(pid, SIGTERM);
        });
        auto ended = Clock::now();
        ReceivedOsc message;
        while (receiver.receive(message, 500))
            osc.push_back(message);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        midi = out.received();

        EXPECT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        // The program's own aim is two seconds; the analysis it must not wait for takes far
        // longer than this bound, which leaves room for a loaded machine.
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - wayOut);
        EXPECT_LT(took.count(), 6000) << r.output;
        EXPECT_GE(std::count_if(osc.begin(), osc.end(),
                                [](const ReceivedOsc& m) { return m.address == "/te/note/on"; }),
                  2);
        for (const auto& [voice, count] : soundingOsc(osc))
            EXPECT_EQ(count, 0) << "OSC: melody " << voice.first << " channel " << voice.second;
        for (const auto& [voice, count] : soundingMidi(midi))
            EXPECT_EQ(count, 0) << "MIDI: channel " << voice.first + 1 << " note " << voice.second;
    }
}
} // namespace
